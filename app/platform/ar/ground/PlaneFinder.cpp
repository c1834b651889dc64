/*
 * Turns a press and release on the primary button into a floor hit test, remembering between
 * frames where the press began and whether it strayed.
 */
#include "platform/ar/ground/PlaneFinder.h"

#include "platform/ar/ContentPositioning.h"
#include "platform/ar/GroundPlane.h"
#include "platform/input/Input.h"
#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void PlaneFinder::bind(TypeBuilder<PlaneFinder>& t) {
    t.field("tapSlop", &PlaneFinder::tapSlop)
        .field("onInteractiveHitTest", &PlaneFinder::onInteractiveHitTest)
        .op("PerformHitTest", &PlaneFinder::PerformHitTest);
}

void PlaneFinder::onFrame() {
    Input& input = Input::of(world());
    Vec2 at = input.pointerPosition();
    if (input.buttonPressed(0)) {
        // A press on the UI is the UI's.
        pressed_ = !UiSystem::of(world()).raycast(at);
        pressedAt_ = at;
        moved_ = false;
    }
    // The flag stays set until the next press, so a drag that returns to its start is still no
    // tap. With a slop of 12, a distance of 12 passes and 12.5 does not.
    if (pressed_ && glm::length(at - pressedAt_) > tapSlop)
        moved_ = true;
    if (input.buttonReleased(0) && pressed_) {
        pressed_ = false;
        if (!moved_)
            PerformHitTest(at);
    }
}

bool PlaneFinder::PerformHitTest(Vec2 screenPoint) {
    std::optional<Vec3> hit = GroundPlane::of(world()).hitTest(screenPoint);
    if (!hit)
        return false;
    // Listeners run before the content is placed, so they still see its former position.
    onInteractiveHitTest.invoke();
    if (auto* positioning = getComponent<ContentPositioning>())
        positioning->positionContentAt(*hit);
    return true;
}

} // namespace refit
