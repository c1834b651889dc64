/*
 * Latches whether the primary press began on an enabled button of this canvas: the first query in
 * a frame samples the input and later queries in that frame reuse the result.
 */
#include "platform/ar/ground/GroundPlaneUI.h"

#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void GroundPlaneUI::bind(TypeBuilder<GroundPlaneUI>& t) {
    t.op("IsCanvasButtonPressed", &GroundPlaneUI::IsCanvasButtonPressed);
}

// Climbs from the topmost hit to this object, noting enabled buttons on the way, this object's own
// included. A hit whose parents never lead here gives false, even when it was a button.
bool GroundPlaneUI::onButton(Vec2 point) const {
    bool button = false;
    for (SceneObject* o = UiSystem::of(world()).raycast(point); o; o = o->parent()) {
        if (auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled())
            button = true;
        if (o == &sceneObject())
            return button;
    }
    return false;
}

bool GroundPlaneUI::IsCanvasButtonPressed() {
    // Worked out once per frame, whichever component asks first.
    std::int64_t frame = world().frameCount();
    if (evaluated_ != frame) {
        evaluated_ = frame;
        Input& input = Input::of(world());
        bool touchBegan = input.touchCount() > 0 && input.touch(0).phase == TouchPhase::Began;
        if (input.buttonPressed(0) || touchBegan)
            pressedOnButton_ =
                onButton(touchBegan ? input.touch(0).position : input.pointerPosition());
        else if (!input.buttonHeld(0) && input.touchCount() == 0)
            pressedOnButton_ = false;
    }
    Input& input = Input::of(world());
    // The latch alone is not enough: the press must still be held by mouse or finger.
    return pressedOnButton_ && (input.buttonHeld(0) || input.touchCount() > 0);
}

} // namespace refit
