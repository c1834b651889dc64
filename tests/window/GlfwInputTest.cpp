/*
 * Feeds raw GLFW key, button, cursor and wheel events to a GlfwInput and checks what the world's
 * Input then reports. The fixture makes that Input the translator's target, and each of its tests
 * sends events, calls step() and reads the state afterwards, because the checks are about what a
 * frame sees. Touches are read from the same Input as keys and buttons, so the tests can show one
 * mouse event arriving both as pointer and as finger. The key name table needs no world and is
 * checked through the static keyName.
 */
#include "platform/window/glfw/GlfwInput.h"

#include "platform/input/Input.h"

#include "support/TestWorld.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace refit::test {
namespace {

// The base class sets up the world first, so it is there when the constructor body asks for its
// Input.
class GlfwInputTest : public WorldTest {
protected:
    GlfwInputTest() { translator.setTarget(&input()); }
    Input& input() { return Input::of(*world); }
    GlfwInput translator;
};

TEST(GlfwInput, KeyNames) {
    struct Case {
        int key;
        const char* name;
    };
    // An empty name marks a key that has none here. GLFW_KEY_UNKNOWN is -1, so the lookup must
    // also cope with a key code below zero.
    const Case cases[] = {{GLFW_KEY_LEFT_ALT, "LeftAlt"},
                          {GLFW_KEY_ESCAPE, "Escape"},
                          {GLFW_KEY_SPACE, "Space"},
                          {GLFW_KEY_LEFT, "LeftArrow"},
                          {GLFW_KEY_RIGHT, "RightArrow"},
                          {GLFW_KEY_A, "A"},
                          {GLFW_KEY_Z, "Z"},
                          {GLFW_KEY_0, "0"},
                          {GLFW_KEY_GRAVE_ACCENT, "`"},
                          {GLFW_KEY_F1, ""},
                          {GLFW_KEY_RIGHT_ALT, ""},
                          {GLFW_KEY_UNKNOWN, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GlfwInput::keyName(c.key), c.name) << c.key;
}

TEST_F(GlfwInputTest, KeysArePressedAndReleasedByNameAndRepeatsIgnored) {
    translator.key(GLFW_KEY_LEFT_ALT, GLFW_PRESS);
    // F1 has an empty name in the table above; sending it in the same step must not disturb what
    // LeftAlt reports.
    translator.key(GLFW_KEY_F1, GLFW_PRESS);
    step();
    EXPECT_TRUE(input().keyPressed("LeftAlt"));
    EXPECT_TRUE(input().keyHeld("LeftAlt"));
    // A repeat is no new press: keyPressed holds only for the step of the press, while keyHeld
    // lasts until the release.
    translator.key(GLFW_KEY_LEFT_ALT, GLFW_REPEAT);
    step();
    EXPECT_FALSE(input().keyPressed("LeftAlt"));
    EXPECT_TRUE(input().keyHeld("LeftAlt"));
    translator.key(GLFW_KEY_LEFT_ALT, GLFW_RELEASE);
    step();
    EXPECT_TRUE(input().keyReleased("LeftAlt"));
    EXPECT_FALSE(input().keyHeld("LeftAlt"));
}

TEST_F(GlfwInputTest, TheMouseDrivesThePointerAndIsTheFirstFinger) {
    translator.cursorMoved(40, 30);
    translator.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 40, 30);
    step();
    EXPECT_EQ(input().pointerPosition(), Vec2(40, 30));
    EXPECT_TRUE(input().buttonPressed(0));
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).position, Vec2(40, 30));

    translator.cursorMoved(50, 30);
    translator.scrolled(-2);
    step();
    // The delta is measured from the last step's position: (50, 30) - (40, 30) = (10, 0).
    EXPECT_EQ(input().pointerDelta(), Vec2(10, 0));
    EXPECT_FLOAT_EQ(input().axis("Mouse ScrollWheel"), -2.0f);

    translator.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 50, 30);
    translator.mouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 50, 30);
    // Buttons beyond the input system's three are dropped.
    translator.mouseButton(GLFW_MOUSE_BUTTON_4, GLFW_PRESS, 50, 30);
    step();
    EXPECT_TRUE(input().buttonReleased(0));
    EXPECT_TRUE(input().buttonPressed(1));
    // Three button events went in, and two remain: the left release and the right press.
    ASSERT_EQ(input().pointerEvents().size(), 2u);
}

TEST_F(GlfwInputTest, TheWindowsMouseAndKeysStandForFingers) {
    // The second-finger key mirrors a second finger about the screen centre.
    const Vec2 screen = input().screenSize();
    translator.key(GLFW_KEY_LEFT_ALT, GLFW_PRESS);
    translator.cursorMoved(100, 80);
    translator.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 100, 80);
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(0).position, Vec2(100, 80));
    // Mirroring about the centre is screen size minus position: on an 800 by 600 screen, (100, 80)
    // would give (700, 520).
    EXPECT_EQ(input().touch(1).position, screen - Vec2(100, 80));
    translator.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 100, 80);
    translator.key(GLFW_KEY_LEFT_ALT, GLFW_RELEASE);
    stepFrames(2);
    // The pinch below must start with no finger down, so that its two touches can come only from
    // the wheel.
    EXPECT_EQ(input().touchCount(), 0);

    // The wheel pinches about the mouse with two fingers.
    translator.scrolled(1);
    stepFrames(2);
    // This second notch comes while the first one's pinch is under way, so the fingers must end up
    // further apart than wheelPinchSpread.
    translator.scrolled(1);
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_GT(glm::distance(input().touch(0).position, input().touch(1).position),
              wheelPinchSpread);
}

TEST_F(GlfwInputTest, WithoutATargetEventsGoNowhere) {
    // The fixture's constructor has set a target, so it has to be taken away again here.
    translator.setTarget(nullptr);
    translator.cursorMoved(40, 30);
    translator.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 40, 30);
    translator.key(GLFW_KEY_SPACE, GLFW_PRESS);
    translator.scrolled(1);
    step();
    EXPECT_FALSE(input().buttonHeld(0));
    EXPECT_FALSE(input().keyHeld("Space"));
    EXPECT_TRUE(input().pointerEvents().empty());
    EXPECT_FLOAT_EQ(input().axis("Mouse ScrollWheel"), 0.0f);
}

} // namespace
} // namespace refit::test
