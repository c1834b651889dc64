#include "motion/RotateOnDrag.h"

#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace refit {

namespace {
// π/180, applied to degrees: the sensitivity is tuned to it.
constexpr float Sensitivity = 0.017453292f;
} // namespace

void RotateOnDrag::bind(TypeBuilder<RotateOnDrag>& t) {
    t.field("rotSpeed", &RotateOnDrag::rotSpeed);
}

void RotateOnDrag::onDragged() {
    const Input& input = Input::of(world());
    const float a = input.axis("Mouse X") * rotSpeed * Sensitivity;
    const float b = input.axis("Mouse Y") * rotSpeed * Sensitivity;
    sceneObject().rotate({0, 1, 0}, -a, true);
    sceneObject().rotate({1, 0, 0}, b, true);
}

} // namespace refit
