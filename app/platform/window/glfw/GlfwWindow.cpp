#include "platform/window/glfw/GlfwWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <stdexcept>

namespace refit {

namespace {
GlfwInput& inputOf(GLFWwindow* window) {
    return *static_cast<GlfwInput*>(glfwGetWindowUserPointer(window));
}
} // namespace

GlfwWindow::GlfwWindow(const WindowOptions& options) {
    // GLFW stays initialised to the end of the process; terminating it would close every
    // window it has.
    if (!glfwInit())
        throw std::runtime_error("GlContext: glfwInit failed");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWmonitor* monitor = options.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode)
        monitor = nullptr; // no monitor to cover: a window of the asked size instead
    window_ =
        glfwCreateWindow(mode ? mode->width : options.width, mode ? mode->height : options.height,
                         options.title.c_str(), monitor, nullptr);
    if (!window_)
        throw std::runtime_error("GlContext: cannot open a window with an OpenGL 3.3 context");
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(options.vsync ? 1 : 0);

    // Each window's events reach its own translator; nothing is shared between windows.
    glfwSetWindowUserPointer(window_, &input_);
    glfwSetCursorPosCallback(
        window_, [](GLFWwindow* w, double x, double y) { inputOf(w).cursorMoved(x, y); });
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        inputOf(w).mouseButton(button, action, x, y);
    });
    glfwSetScrollCallback(window_,
                          [](GLFWwindow* w, double, double dy) { inputOf(w).scrolled(dy); });
    glfwSetKeyCallback(
        window_, [](GLFWwindow* w, int key, int, int action, int) { inputOf(w).key(key, action); });
}

GlfwWindow::~GlfwWindow() {
    if (window_)
        glfwDestroyWindow(window_);
}

void GlfwWindow::framebufferSize(int& width, int& height) const {
    glfwGetFramebufferSize(window_, &width, &height);
}

float GlfwWindow::dotsPerInch() const {
    GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
    if (!monitor)
        monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    int widthMm = 0, heightMm = 0;
    if (monitor)
        glfwGetMonitorPhysicalSize(monitor, &widthMm, &heightMm);
    // Displays that hide their size report 0 (or a few millimetres for projectors).
    if (!mode || widthMm < 50)
        return 0;
    // Framebuffer pixels, so that a high-density display scales the same as a plain one.
    int fbWidth = 0, fbHeight = 0, winWidth = 0, winHeight = 0;
    glfwGetFramebufferSize(window_, &fbWidth, &fbHeight);
    glfwGetWindowSize(window_, &winWidth, &winHeight);
    float pixelRatio = winWidth > 0 && fbWidth > 0 ? static_cast<float>(fbWidth) / winWidth : 1.0f;
    return static_cast<float>(mode->width) * pixelRatio / (static_cast<float>(widthMm) / 25.4f);
}

void GlfwWindow::setSize(int width, int height) {
    glfwSetWindowSize(window_, width, height);
}

bool GlfwWindow::swapAndPoll() {
    glfwSwapBuffers(window_);
    glfwPollEvents();
    return !glfwWindowShouldClose(window_);
}

} // namespace refit
