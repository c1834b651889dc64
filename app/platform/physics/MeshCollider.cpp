/*
 * Chooses the mesh that gives the collider its triangles, afresh at each call, so a mesh swapped
 * on the MeshFilter is noticed at the next sync.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void MeshCollider::bind(TypeBuilder<MeshCollider>& t) {
    t.field("sharedMesh", &MeshCollider::sharedMesh);
}

std::shared_ptr<Mesh> MeshCollider::mesh() const {
    if (sharedMesh)
        return sharedMesh;
    if (auto* filter = getComponent<MeshFilter>())
        return filter->mesh;
    return nullptr;
}

} // namespace refit
