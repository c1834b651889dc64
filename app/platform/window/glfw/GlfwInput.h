#pragma once
// Turns a GLFW window's events into the input system's injections: the cursor and the first
// three mouse buttons drive the pointer, the wheel scrolls, and the keys the exhibit reads are
// pressed and released by name. The input system then lets them stand for fingers
// (desktopFingers: the mouse is the first finger, the second-finger key mirrors a second one,
// the wheel pinches). Takes GLFW's codes as plain integers, so that it runs without a window.

#include "platform/math/Types.h"

#include <string>

namespace refit {

class Input;

class GlfwInput {
public:
    // The input events go to from now on; nullptr drops them.
    void setTarget(Input* input) { input_ = input; }
    Input* target() const { return input_; }

    void cursorMoved(double x, double y);
    // action is GLFW_PRESS or GLFW_RELEASE; buttons beyond the third are ignored.
    void mouseButton(int button, int action, double x, double y);
    void scrolled(double dy);
    // action is GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT (ignored); unnamed keys are ignored.
    void key(int key, int action);

    // The input system's name of a GLFW key ("LeftAlt", "Space", "A"...); empty for a key it
    // has no name for.
    static std::string keyName(int key);

private:
    Input* input_ = nullptr;
};

} // namespace refit
