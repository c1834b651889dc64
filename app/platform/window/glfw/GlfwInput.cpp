/*
 * Forwards window events to the current input target and drops them while there is none. Positions
 * and wheel steps are narrowed from double to float, and keys go through keyName first, so a key
 * without a name never reaches the target.
 */
#include "platform/window/glfw/GlfwInput.h"

#include "platform/input/Input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace refit {

namespace {
Vec2 point(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}
} // namespace

void GlfwInput::cursorMoved(double x, double y) {
    if (input_)
        input_->pointerMove(point(x, y));
}

void GlfwInput::mouseButton(int button, int action, double x, double y) {
    if (!input_ || button < 0 || button >= Input::ButtonCount)
        return;
    if (action == GLFW_PRESS)
        input_->pointerDown(point(x, y), button);
    else if (action == GLFW_RELEASE)
        input_->pointerUp(point(x, y), button);
}

void GlfwInput::scrolled(double dy) {
    if (input_)
        input_->scrollWheel(static_cast<float>(dy));
}

void GlfwInput::key(int key, int action) {
    // A held key was already pressed once; passing repeats on would inject further presses with no
    // release between them.
    if (!input_ || action == GLFW_REPEAT)
        return;
    std::string name = keyName(key);
    if (name.empty())
        return;
    if (action == GLFW_PRESS)
        input_->keyDown(std::move(name));
    else if (action == GLFW_RELEASE)
        input_->keyUp(std::move(name));
}

// Space (32) needs its own case because the printable range starts at 33; within it, 65 gives "A".
// Unlisted codes outside it, such as GLFW_KEY_UNKNOWN (-1), give the empty name.
std::string GlfwInput::keyName(int key) {
    switch (key) {
    case GLFW_KEY_LEFT_ALT:
        return "LeftAlt";
    case GLFW_KEY_ESCAPE:
        return "Escape";
    case GLFW_KEY_SPACE:
        return "Space";
    case GLFW_KEY_LEFT:
        return "LeftArrow";
    case GLFW_KEY_RIGHT:
        return "RightArrow";
    default:
        // GLFW's printable keys are their upper-case ASCII characters.
        if (key > 32 && key < 127)
            return std::string(1, static_cast<char>(key));
        return "";
    }
}

} // namespace refit
