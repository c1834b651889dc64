#include "platform/input/DesktopTouches.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace refit::test {
namespace {

using Fingers = std::vector<DesktopFinger>;

DesktopInput frame(Vec2 mouse, bool held, bool second = false, float wheel = 0) {
    DesktopInput in;
    in.mouse = mouse;
    in.primaryHeld = held;
    in.secondFingerHeld = second;
    in.wheelSteps = wheel;
    in.frameEnd = true;
    in.screenSize = {800, 600};
    return in;
}

TEST(DesktopTouches, MouseAndModifierAreTheFirstTwoFingers) {
    struct Case {
        DesktopInput in;
        Fingers expected;
    };
    const Case cases[] = {
        {frame({100, 50}, false), {}},
        {frame({100, 50}, true), {{0, {100, 50}}}},
        {frame({100, 50}, true, true), {{0, {100, 50}}, {1, {700, 550}}}},
        {frame({100, 50}, false, true), {}},                  // the key alone is no finger
        {frame({100, 50}, true, false, 3), {{0, {100, 50}}}}, // no wheel pinch while pressed
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopFingers(c.in, {}).fingers, c.expected)
            << c.in.mouse.x << " held " << c.in.primaryHeld << " key " << c.in.secondFingerHeld;
}

TEST(DesktopTouches, TheWheelPinchesAboutTheMouseAndLiftsWhenIdle) {
    DesktopFingers state;
    auto run = [&](const DesktopInput& in) {
        state = desktopFingers(in, state);
        return state.fingers;
    };
    const float half = wheelPinchSpread / 2;
    // The first turn puts two fingers down about the mouse; its spread follows a frame later.
    EXPECT_EQ(run(frame({400, 300}, false, false, 1)),
              (Fingers{{2, {400 - half, 300}}, {3, {400 + half, 300}}}));
    Fingers spread = run(frame({450, 320}, false)); // the centre stays where it began
    ASSERT_EQ(spread.size(), 2u);
    EXPECT_FLOAT_EQ(spread[1].position.x - spread[0].position.x, wheelPinchSpread * wheelPinchStep);
    EXPECT_FLOAT_EQ((spread[0].position.x + spread[1].position.x) / 2, 400);
    // Turning back pinches in.
    Fingers in = run(frame({450, 320}, false, false, -2));
    EXPECT_NEAR(in[1].position.x - in[0].position.x, wheelPinchSpread / wheelPinchStep, 1e-3f);
    // Calls that do not close a frame leave the pinch alone.
    DesktopInput midFrame = frame({450, 320}, false);
    midFrame.frameEnd = false;
    for (int i = 0; i < 3 * wheelIdleFrames; ++i)
        EXPECT_EQ(run(midFrame).size(), 2u);
    // Idle frames lift it.
    for (int i = 1; i < wheelIdleFrames; ++i)
        EXPECT_EQ(run(frame({450, 320}, false)).size(), 2u) << i;
    EXPECT_TRUE(run(frame({450, 320}, false)).empty());
    // A press ends a wheel pinch at once.
    run(frame({400, 300}, false, false, 1));
    EXPECT_EQ(run(frame({400, 300}, true)), (Fingers{{0, {400, 300}}}));
    // Endless turns keep the spread within bounds.
    run(frame({400, 300}, false));
    for (int i = 0; i < 200; ++i)
        run(frame({400, 300}, false, false, 50));
    ASSERT_EQ(state.fingers.size(), 2u);
    EXPECT_TRUE(std::isfinite(state.fingers[1].position.x));
    EXPECT_GT(state.fingers[1].position.x, state.fingers[0].position.x);
}

} // namespace
} // namespace refit::test
