#include "platform/ar/Augmentation.h"

#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit::Augmentation {

void turnTowardCamera(SceneObject& object) {
    Camera* camera = Camera::main(object.world());
    if (!camera)
        return;
    Vec3 toward = camera->sceneObject().position() - object.position();
    toward.y = 0;
    if (glm::length(toward) < 1e-5f)
        return;
    toward = glm::normalize(toward);
    // Forward is +z: the turn about y that takes +z to toward.
    float angle = std::atan2(toward.x, toward.z);
    object.setRotation(glm::angleAxis(angle, Vec3(0, 1, 0)));
}

void positionAt(SceneObject& object, const Vec3& point) {
    object.setPosition(point);
}

} // namespace refit::Augmentation
