/*
 * Runs the checks shared by the gestures each frame, then hands the fingers and camera to the
 * derived class's act. GestureInput supplies the touches, and acting_ is cleared first so that
 * every early return leaves the gesture at rest.
 */
#include "platform/gesture/TouchGesture.h"

#include "platform/core/Log.h"
#include "platform/gesture/GestureInput.h"
#include "platform/gesture/TouchSelectable.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

void TouchGesture::bind(TypeBuilder<TouchGesture>& t) {
    t.field("requiredFingers", &TouchGesture::requiredFingers)
        .field("camera", &TouchGesture::camera)
        .field("sensitivity", &TouchGesture::sensitivity)
        .field("onlyWhenSelected", &TouchGesture::onlyWhenSelected)
        .property("isActing", &TouchGesture::isActing);
}

void TouchGesture::onEnabled() {
    // GestureInput notes a finger as on the UI only when it goes down; one already down before
    // that system exists counts as off the UI.
    GestureInput::of(world());
}

void TouchGesture::onDisabled() {
    acting_ = false;
}

void TouchGesture::onFrame() {
    acting_ = false;
    const GestureInput& input = GestureInput::of(world());
    const std::vector<Touch>& touches = input.fingers();
    // Both counts must match: with two required, two free fingers plus one on the UI make three on
    // the screen, and nothing happens.
    if (input.fingersOnScreen() != requiredFingers ||
        static_cast<int>(touches.size()) != requiredFingers || requiredFingers < 1)
        return;

    // A camera that was set and is gone does not fall back to the main one: the gesture
    // belonged to that view.
    const Camera* cam = camera.index() != 0 ? camera.get() : Camera::main(world());
    if (!cam) {
        if (!reportedNoCamera_)
            logError("{} on \"{}\": no camera to work with; the gesture does nothing until it "
                     "has one",
                     typeName(), sceneObject().name());
        reportedNoCamera_ = true;
        return;
    }
    // Having a camera again re-arms the log message for the next loss.
    reportedNoCamera_ = false;
    if (!cam->isActiveAndEnabled())
        return;
    if (onlyWhenSelected) {
        auto* selectable = getComponent<TouchSelectable>();
        if (!selectable || !selectable->isSelected())
            return;
    }

    std::vector<Finger> fingers;
    for (const Touch& t : touches) {
        if (t.phase == TouchPhase::Began)
            return; // no movement yet: the gesture starts with the next frame
        fingers.push_back({t.position, t.position - t.deltaPosition});
    }
    acting_ = true;
    act(fingers, *cam);
}

} // namespace refit
