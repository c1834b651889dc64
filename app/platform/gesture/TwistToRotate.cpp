/*
 * Compares the direction of the line between the first two fingers now and a frame before, and
 * rotates the object by the difference in degrees.
 */
#include "platform/gesture/TwistToRotate.h"

#include "platform/scene/SceneObject.h"

#include <cmath>
#include <numbers>

namespace refit {

void TwistToRotate::bind(TypeBuilder<TwistToRotate>& t) {
    t.field("axis", &TwistToRotate::axis).field("axisInWorld", &TwistToRotate::axisInWorld);
}

void TwistToRotate::act(const std::vector<Finger>& fingers, const Camera&) {
    Vec2 now = fingers[1].position - fingers[0].position;
    Vec2 before = fingers[1].previous - fingers[0].previous;
    if (glm::length(now) < 1 || glm::length(before) < 1)
        return;
    // Screen y points down: flip it so that counter-clockwise on the screen is positive.
    float turn = std::atan2(-now.y, now.x) - std::atan2(-before.y, before.x);
    // The angles jump at half a turn: going from 170 to -170 degrees gives -340, which becomes the
    // real turn of 20.
    if (turn > std::numbers::pi_v<float>)
        turn -= 2 * std::numbers::pi_v<float>;
    else if (turn < -std::numbers::pi_v<float>)
        turn += 2 * std::numbers::pi_v<float>;
    float degrees = turn * 180 / std::numbers::pi_v<float> * sensitivity;
    // Dividing by the length lets axis have any size; a zero axis has no direction and is refused.
    float length = glm::length(axis);
    if (degrees == 0 || !std::isfinite(degrees) || !(length > 0) || !std::isfinite(length))
        return;
    sceneObject().rotate(axis / length, degrees, axisInWorld);
}

} // namespace refit
