/*
 * Finds the mesh through the object's MeshFilter on every call, so a replaced mesh shows in the
 * bounds without any notification.
 */
#include "platform/render/MeshRenderer.h"

namespace refit {

void MeshRenderer::bind(TypeBuilder<MeshRenderer>&) {}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    auto* filter = sceneObject().getComponent<MeshFilter>();
    return filter ? filter->mesh : nullptr;
}

Aabb MeshRenderer::worldBounds() const {
    auto m = mesh();
    if (!m)
        return Renderer::worldBounds();
    return m->bounds().transformed(sceneObject().localToWorld());
}

} // namespace refit
