/*
 * Keeps a renderer's material slots and their change from shared materials to private copies. One
 * list serves both: materials() overwrites its entries with copies and sets ownCopies_ so that
 * later calls return the same ones, while either setter clears the flag, and the next request
 * copies again.
 */
#include "platform/render/Renderer.h"

namespace refit {

void Renderer::bind(TypeBuilder<Renderer>& t) {
    t.field("materials", &Renderer::sharedMaterials, &Renderer::setSharedMaterials)
        .field("castShadows", &Renderer::castShadows);
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    shared_ = std::move(materials);
    ownCopies_ = false;
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (shared_.empty())
        shared_.push_back(std::move(material));
    else
        shared_[0] = std::move(material);
    ownCopies_ = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (!ownCopies_) {
        // Null slots stay null, so slot numbers do not shift.
        for (auto& m : shared_)
            if (m)
                m = m->copy();
        ownCopies_ = true;
    }
    return shared_;
}

Material& Renderer::material() {
    auto& list = materials();
    if (list.empty() || !list[0])
        throwNullReference("material of " + sceneObject().name());
    return *list[0];
}

Aabb Renderer::worldBounds() const {
    return {sceneObject().position(), Vec3(0)};
}

} // namespace refit
