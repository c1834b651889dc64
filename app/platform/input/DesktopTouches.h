#pragma once
// How a desktop stands in for a touch screen: the fingers that the mouse and keys mean, as a pure
// function of what they do now and of what the previous call gave.
//
// - While the primary button is held the mouse is finger 0.
// - Holding the second-finger key while the button is held adds finger 1 at the mouse position
//   mirrored about the screen centre: moving the mouse towards or away from the centre pinches,
//   moving it around the centre twists.
// - Turning the wheel with no button held pinches about the mouse: fingers 2 and 3 go down
//   wheelPinchSpread pixels apart on a horizontal line through the mouse, each wheel step (away
//   from the visitor) spreads them by wheelPinchStep, and they lift after wheelIdleFrames frames
//   without a turn. The first turn only puts them down; the spread follows from the next call.

#include "platform/math/Types.h"

#include <vector>

namespace refit {

struct DesktopInput {
    Vec2 mouse{0}; // pixels, origin at the top left, y down
    bool primaryHeld = false;
    bool secondFingerHeld = false;
    float wheelSteps = 0;  // steps turned since the previous frame end
    bool frameEnd = false; // the call that closes a frame (counts wheel idle frames)
    Vec2 screenSize{1280, 720};
};

struct DesktopFinger {
    int id = 0;
    Vec2 position{0};
    friend bool operator==(const DesktopFinger&, const DesktopFinger&) = default;
};

struct DesktopFingers {
    std::vector<DesktopFinger> fingers; // by id
    float wheelSpread = 0;              // 0: no wheel pinch under way
    Vec2 wheelCentre{0};
    float pendingWheel = 0;
    int wheelIdleFrames = 0;
};

inline constexpr float wheelPinchSpread = 200;
inline constexpr float wheelPinchStep = 1.1f;
inline constexpr int wheelIdleFrames = 10;

DesktopFingers desktopFingers(const DesktopInput& input, const DesktopFingers& previous);

} // namespace refit
