/*
 * Rebuilds the finger list on each call, carrying only the wheel pinch over from the previous
 * result. A held button drops that pinch and takes over. Otherwise the pinch advances only in
 * calls that close a frame; calls in between repeat its fingers unchanged.
 */
#include "platform/input/DesktopTouches.h"

#include <algorithm>
#include <cmath>

namespace refit {

namespace {
// A wheel pinch stays within these spreads, so that no step can make it vanish or explode.
constexpr float SmallestSpread = 8;
constexpr float LargestSpread = 100000;
} // namespace

DesktopFingers desktopFingers(const DesktopInput& input, const DesktopFingers& previous) {
    DesktopFingers out = previous;
    out.fingers.clear();

    if (input.primaryHeld) {
        out.wheelSpread = 0;
        out.pendingWheel = 0;
        out.wheelIdleFrames = 0;
        out.fingers.push_back({0, input.mouse});
        if (input.secondFingerHeld)
            out.fingers.push_back({1, input.screenSize - input.mouse});
        return out;
    }

    if (input.frameEnd) {
        auto spreadBy = [&](float steps) {
            float s = out.wheelSpread * std::pow(wheelPinchStep, steps);
            out.wheelSpread =
                std::isfinite(s) ? std::clamp(s, SmallestSpread, LargestSpread) : out.wheelSpread;
        };
        // The turn that began the pinch is applied one frame end later, so the fingers are first
        // seen at 200 pixels and then, for one step, at 220.
        if (out.wheelSpread > 0 && out.pendingWheel != 0) {
            spreadBy(out.pendingWheel);
            out.pendingWheel = 0;
        }
        if (input.wheelSteps != 0 && std::isfinite(input.wheelSteps)) {
            if (out.wheelSpread == 0) {
                out.wheelSpread = wheelPinchSpread;
                out.wheelCentre = input.mouse;
                out.pendingWheel = input.wheelSteps;
            } else {
                spreadBy(input.wheelSteps);
            }
            // Each turn restarts the idle count; the tenth frame end in a row without one lifts
            // the fingers.
            out.wheelIdleFrames = 0;
        } else if (out.wheelSpread > 0 && ++out.wheelIdleFrames >= wheelIdleFrames) {
            out.wheelSpread = 0;
            out.wheelIdleFrames = 0;
        }
    }
    if (out.wheelSpread > 0) {
        Vec2 half{out.wheelSpread * 0.5f, 0};
        out.fingers.push_back({2, out.wheelCentre - half});
        out.fingers.push_back({3, out.wheelCentre + half});
    }
    return out;
}

} // namespace refit
