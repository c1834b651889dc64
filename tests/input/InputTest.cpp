/*
 * Feeds pointer, touch, wheel and key events to the world's Input and checks what it reports after
 * a frame. Events sent between two steps are gathered, and step() turns them into the state of
 * that frame: pressed and released last a single frame, while held lasts until the release. Mouse
 * and touch feed each other, since a finger holds the primary button and a held mouse stands in
 * for a finger, so several tests check both sides.
 */
#include "platform/input/Input.h"

#include "support/TestWorld.h"

namespace refit::test {
namespace {

class InputTest : public WorldTest {
protected:
    Input& input() { return Input::of(*world); }
};

TEST_F(InputTest, PressAndReleaseBetweenFramesAreBothSeenInOneFrame) {
    // Both events arrive before one step. Held is already false by then, but the press is not
    // lost, and the event list keeps the order Down, Up.
    input().pointerDown({10, 20});
    input().pointerUp({10, 20});
    step();
    EXPECT_TRUE(input().buttonPressed(0));
    EXPECT_TRUE(input().buttonReleased(0));
    EXPECT_FALSE(input().buttonHeld(0));
    ASSERT_EQ(input().pointerEvents().size(), 2u);
    EXPECT_EQ(input().pointerEvents()[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(input().pointerEvents()[1].kind, PointerEvent::Kind::Up);
    step();
    EXPECT_FALSE(input().buttonPressed(0));
    EXPECT_FALSE(input().buttonReleased(0));
    EXPECT_TRUE(input().pointerEvents().empty());
}

TEST_F(InputTest, ButtonStateLastsFromPressToRelease) {
    input().pointerDown({5, 5});
    step();
    EXPECT_TRUE(input().buttonPressed(0));
    EXPECT_TRUE(input().buttonHeld(0));
    step();
    EXPECT_FALSE(input().buttonPressed(0));
    EXPECT_TRUE(input().buttonHeld(0));
    input().pointerUp({5, 5});
    step();
    EXPECT_TRUE(input().buttonReleased(0));
    EXPECT_FALSE(input().buttonHeld(0));
    // A second release without a press is not a release.
    input().pointerUp({5, 5});
    step();
    EXPECT_FALSE(input().buttonReleased(0));
    // Buttons 7 and -1 answer false instead of raising an error.
    EXPECT_FALSE(input().buttonHeld(7));
    EXPECT_FALSE(input().buttonPressed(-1));
}

TEST_F(InputTest, MouseAxesAreThisFramesMovementWithYUp) {
    // This move and step set the position from which the next frame's movement is measured.
    input().pointerMove({100, 100});
    step();
    input().pointerMove({110, 104});
    input().pointerMove({120, 90});
    step();
    EXPECT_EQ(input().pointerPosition(), Vec2(120, 90));
    // The delta runs from the last frame's position to the latest one, (120, 90) - (100, 100),
    // whatever path lies between. The axes scale it by 0.1, and Mouse Y also flips the sign,
    // because pointer y grows downwards.
    EXPECT_EQ(input().pointerDelta(), Vec2(20, -10));
    EXPECT_FLOAT_EQ(input().axis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input().axis("Mouse Y"), 1.0f); // the pointer went up
    EXPECT_FLOAT_EQ(input().axis("Unknown"), 0.0f);
    step();
    EXPECT_FLOAT_EQ(input().axis("Mouse X"), 0.0f);
    input().scrollWheel(2);
    step();
    // The wheel axis reports its steps without that scaling.
    EXPECT_FLOAT_EQ(input().axis("Mouse ScrollWheel"), 2.0f);
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
    input().touchDown(3, {50, 50});
    step();
    ASSERT_EQ(input().touchCount(), 1);
    // touch() takes a place in the list, not a finger id: finger 3 is the only one down, so it is
    // at index 0.
    EXPECT_EQ(input().touch(0).fingerId, 3);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input().buttonPressed(0)); // a touch holds the primary button
    step();
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Stationary);
    input().touchMove(3, {60, 45});
    step();
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Moved);
    // Touch deltas stay in pointer coordinates, without the flip and scaling of the mouse axes.
    EXPECT_EQ(input().touch(0).deltaPosition, Vec2(10, -5));
    EXPECT_EQ(input().pointerPosition(), Vec2(60, 45));
    input().touchUp(3);
    step();
    // A lifted finger stays listed as Ended for one frame. After that the list is empty, and
    // asking for an entry throws.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input().buttonReleased(0)); // a lifted touch counts as a release
    step();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_THROW(input().touch(0), EngineError);
}

TEST_F(InputTest, ANewTouchDoesNotCountAsPointerMovement) {
    input().touchDown(0, {10, 10});
    step();
    input().touchUp(0);
    step();
    // The position jumps from (10, 10) to (300, 300), but a landing finger starts a new movement,
    // so the delta is 0.
    input().touchDown(0, {300, 300});
    step();
    EXPECT_EQ(input().pointerDelta(), Vec2(0));
    EXPECT_FLOAT_EQ(input().axis("Mouse X"), 0.0f);
}

TEST_F(InputTest, SetTouchesBeginsMovesAndLiftsFingers) {
    input().setTouches({{10, 10}, {20, 20}});
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Began);
    // The list is the full set of fingers, matched by place: the first has moved by 5, and the
    // second is absent and so lifts.
    input().setTouches({{15, 10}});
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Ended);
    EXPECT_TRUE(input().buttonHeld(0));
    EXPECT_FALSE(input().buttonReleased(0)); // one finger is still down
    input().setTouches({});
    step();
    EXPECT_TRUE(input().buttonReleased(0));
    step();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_FALSE(input().buttonHeld(0));
}

TEST_F(InputTest, MouseIsTheFirstFingerAndTheModifierAddsAMirroredSecond) {
    input().setScreenSize({800, 600});
    input().pointerDown({500, 300});
    step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Began);
    input().keyDown("LeftAlt");
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(1).position, Vec2(300, 300)); // mirrored about (400, 300)
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Began);
    input().pointerMove({600, 300});
    step();
    // The mirrored x is 800 - 600 = 200, so moving the mouse right moves the second finger left.
    EXPECT_EQ(input().touch(1).position, Vec2(200, 300));
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Moved);
    // Releasing the mouse ends both fingers although the key is still held, since the second
    // exists only alongside the first.
    input().pointerUp({600, 300});
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Ended);
    step();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_TRUE(input().keyHeld("LeftAlt"));
}

TEST_F(InputTest, TheWheelPinchesAndACanceledFingerLiftsAsCanceled) {
    input().pointerMove({640, 360});
    input().scrollWheel(1);
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Began);
    // The pinch lands with its starting spread and the wheel turn widens it one frame later, so
    // the fingers begin before they move.
    float before = input().touch(1).position.x - input().touch(0).position.x;
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(1).phase, TouchPhase::Moved);
    EXPECT_GT(input().touch(1).position.x - input().touch(0).position.x, before);
    EXPECT_FALSE(input().buttonHeld(0)); // a wheel pinch holds no button
    // Enough idle frames to lift the pinch, and one more for the frame in which its fingers are
    // still listed after lifting.
    for (int i = 0; i < wheelIdleFrames + 1; ++i)
        step();
    EXPECT_EQ(input().touchCount(), 0);

    input().touchDown(4, {10, 10});
    step();
    input().touchCancel(4);
    step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Canceled);
    step();
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(InputTest, WhenTheFirstFingerLiftsThePointerPassesToTheNextWithoutAJump) {
    input().setTouches({{100, 100}, {500, 300}});
    step();
    // The pointer passes from (100, 100) to the finger at (500, 300). Taken across that change,
    // the delta would be (400, 200), a movement nobody made.
    input().touchUp(0);
    step();
    EXPECT_EQ(input().pointerDelta(), Vec2(0));
    EXPECT_FALSE(input().buttonReleased(0)); // a finger still holds it
    input().touchMove(1, {510, 300});
    step();
    EXPECT_EQ(input().pointerPosition(), Vec2(510, 300));
    EXPECT_EQ(input().pointerDelta(), Vec2(10, 0));
    EXPECT_TRUE(input().buttonHeld(0));
}

TEST_F(InputTest, MouseMakesNoTouchesWhenSimulationIsOff) {
    // The button state comes from the mouse itself, so it is held even when no touch is made.
    input().mouseSimulatesTouch = false;
    input().pointerDown({1, 1});
    step();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_TRUE(input().buttonHeld(0));
}

TEST_F(InputTest, KeysArePressedOnceAndHeldUntilReleased) {
    input().keyDown("Space");
    // A repeated key-down must not disturb the state: the key is pressed for one frame and then
    // just held until keyUp.
    input().keyDown("Space");
    step();
    EXPECT_TRUE(input().keyPressed("Space"));
    EXPECT_TRUE(input().keyHeld("Space"));
    step();
    EXPECT_FALSE(input().keyPressed("Space"));
    EXPECT_TRUE(input().keyHeld("Space"));
    input().keyUp("Space");
    step();
    EXPECT_TRUE(input().keyReleased("Space"));
    EXPECT_FALSE(input().keyHeld("Space"));
}

TEST_F(InputTest, ScreenSizeIsAtLeastOnePixel) {
    // The limit applies to width and height separately, so 0 and -5 both become 1.
    input().setScreenSize({0, -5});
    EXPECT_EQ(input().screenSize(), Vec2(1, 1));
}

} // namespace
} // namespace refit::test
