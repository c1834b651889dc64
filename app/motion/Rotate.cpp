/*
 * Turns by speed times frame time, so the spin does not depend on the frame rate: 5 degrees per
 * second over 0.02 s is 0.1 degree.
 */
#include "motion/Rotate.h"

#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace refit {

void Rotate::bind(TypeBuilder<Rotate>& t) {
    t.field("angleSpeed", &Rotate::angleSpeed);
}

void Rotate::onEnabled() {
    // The quaternion takes w first, so this is the identity.
    sceneObject().setRotation(Quat(1, 0, 0, 0));
}

void Rotate::onFrame() {
    if (Input::of(world()).buttonHeld(0))
        return;
    sceneObject().rotate({0, 1, 0}, angleSpeed * world().time().deltaTime);
}

} // namespace refit
