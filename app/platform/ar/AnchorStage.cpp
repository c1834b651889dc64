#include "platform/ar/AnchorStage.h"

#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit {

void AnchorStage::bind(TypeBuilder<AnchorStage>&) {}

void AnchorStage::pinAt(const Vec3& point) {
    SceneObject& o = sceneObject();
    o.setPosition(point);
    // Upright: only the turn about the vertical axis is kept.
    Vec3 forward = o.forward();
    forward.y = 0;
    float angle = glm::length(forward) > 1e-4f ? std::atan2(forward.x, forward.z) : 0.0f;
    o.setRotation(glm::angleAxis(angle, Vec3(0, 1, 0)));
    pinned_ = true;
}

} // namespace refit
