#pragma once
// Renderers: what draws an object. The base holds the material slots and the enabled switch
// (the component's own); MeshRenderer and LineRenderer are the kinds there are. The frame
// planner decides what they draw; headless code only reads and writes their state.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

#include <memory>
#include <vector>

namespace refit {

class Renderer : public Component {
    REFIT_TYPE(Renderer, Component)

public:
    // The shared materials, one per slot.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> sharedMaterial() const {
        return shared_.empty() ? nullptr : shared_[0];
    }
    void setSharedMaterial(std::shared_ptr<Material> material);

    // The renderer's own copies, made from the shared ones on the first request (later calls
    // return the same copies). Throws NullReference when the renderer has no material.
    Material& material();
    const std::vector<std::shared_ptr<Material>>& materials();
    void setMaterials(std::vector<std::shared_ptr<Material>> materials) {
        setSharedMaterials(std::move(materials));
    }
    bool hasOwnMaterials() const { return ownCopies_; }

    // The box around what the renderer draws, in world space.
    virtual Aabb worldBounds() const;

    bool castShadows = true;

private:
    std::vector<std::shared_ptr<Material>> shared_;
    bool ownCopies_ = false;
};

} // namespace refit
