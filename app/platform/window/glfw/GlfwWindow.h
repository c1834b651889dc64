#pragma once
// The desktop window backend: a GLFW window with an OpenGL 3.3 core context, whose cursor,
// mouse buttons, wheel and keys are forwarded to an input system (GlfwInput).

#include "platform/window/Window.h"
#include "platform/window/glfw/GlfwInput.h"

struct GLFWwindow;

namespace refit {

class GlfwWindow : public Window {
public:
    // Opens the window and makes its context current. Throws std::runtime_error saying what
    // failed (no display, no 3.3 core context).
    explicit GlfwWindow(const WindowOptions& options);
    ~GlfwWindow() override;

    bool windowed() const override { return true; }
    void framebufferSize(int& width, int& height) const override;
    float dotsPerInch() const override;
    void setSize(int width, int height) override;
    bool swapAndPoll() override;
    void forwardInput(Input* input) override { input_.setTarget(input); }

private:
    GLFWwindow* window_ = nullptr;
    GlfwInput input_;
};

} // namespace refit
