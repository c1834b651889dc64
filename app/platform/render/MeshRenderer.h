#pragma once
// Draws the mesh of the object's MeshFilter, one material slot per index range of the mesh.

#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

#include <memory>

namespace refit {

class MeshRenderer : public Renderer {
    REFIT_TYPE(MeshRenderer, Renderer)

public:
    // The mesh bounds of the object's MeshFilter transformed to world space; a point at the
    // object's position when it has no mesh.
    Aabb worldBounds() const override;
    std::shared_ptr<Mesh> mesh() const;
};

} // namespace refit
