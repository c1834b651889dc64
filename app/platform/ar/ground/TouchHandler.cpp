/*
 * Derives both flags afresh from the current touches, keeping nothing between calls; two fingers
 * make both false.
 */
#include "platform/ar/ground/TouchHandler.h"

#include "platform/input/Input.h"

namespace refit {

bool TouchHandler::IsSingleFingerDragging(World& world) {
    Input& input = Input::of(world);
    return input.touchCount() == 1 && input.touch(0).phase == TouchPhase::Moved;
}

bool TouchHandler::IsSingleFingerStationary(World& world) {
    Input& input = Input::of(world);
    if (input.touchCount() != 1)
        return false;
    TouchPhase phase = input.touch(0).phase;
    // A finger just put down counts as resting.
    return phase == TouchPhase::Stationary || phase == TouchPhase::Began;
}

} // namespace refit
