#pragma once
// A mesh collider: the triangles of the mesh of the object's MeshFilter (or of sharedMesh when
// set), scaled by the object's world scale. Ray casts hit its triangles; as a trigger it reports
// boxes and spheres that overlap it (two mesh colliders never report each other). An object
// without a mesh gets no body and a line in the log.

#include "platform/physics/Collider.h"

#include <memory>

namespace refit {

class Mesh;

class MeshCollider : public Collider {
    REFIT_TYPE(MeshCollider, Collider)

public:
    // The mesh to collide with; empty uses the object's MeshFilter's mesh.
    std::shared_ptr<Mesh> sharedMesh;

    // The mesh in use: sharedMesh, else the MeshFilter's; nullptr when neither has one.
    std::shared_ptr<Mesh> mesh() const;
};

} // namespace refit
