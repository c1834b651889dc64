#pragma once
// The process's one OpenGL context, shared by every world: headless through EGL (surfaceless,
// Mesa's software rasterizer here) or in a GLFW window when a display is there and a window is
// asked for. Made on first use, kept until the process ends.

#include <string>

struct GLFWwindow;

namespace refit {

struct GlOptions {
    bool window = false; // a window when a display is there; headless otherwise
    int width = 1280;
    int height = 720;
    std::string title = "refit";
    bool vsync = true;
};

class GlContext {
public:
    using Options = GlOptions;

    // The context, made now if there is none (the options of the first call count). Throws
    // std::runtime_error saying what failed when no context can be made.
    static GlContext& ensure(const Options& options = {});
    // nullptr before the first ensure().
    static GlContext* current();

    bool windowed() const { return window_ != nullptr; }
    GLFWwindow* window() const { return window_; }
    // Window size in framebuffer pixels; (0, 0) headless.
    void framebufferSize(int& width, int& height) const;
    void setWindowSize(int width, int height);
    // Swaps the window's buffers and polls its events; false once the window was asked to
    // close. Headless: always true.
    bool swapAndPoll();
    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ..."
    const std::string& description() const { return description_; }

private:
    GlContext() = default;
    void makeHeadless();
    void makeWindow(const Options& options);
    GLFWwindow* window_ = nullptr;
    void* eglDisplay_ = nullptr;
    void* eglContext_ = nullptr;
    std::string description_;
};

} // namespace refit
