#pragma once
// The process's one OpenGL context, shared by every world, and the window it belongs to: the
// EGL headless backend, or a GLFW window when a display is there and a window is asked for
// (platform/window). Made on first use, kept until the process ends.

#include "platform/window/Window.h"

#include <memory>
#include <string>

namespace refit {

class GlContext {
public:
    using Options = WindowOptions;

    // The context, made now if there is none (the options of the first call count). Throws
    // std::runtime_error saying what failed when no context can be made.
    static GlContext& ensure(const Options& options = {});
    // nullptr before the first ensure().
    static GlContext* current();

    bool windowed() const { return window_->windowed(); }
    Window& window() const { return *window_; }
    // Window size in framebuffer pixels; (0, 0) headless.
    void framebufferSize(int& width, int& height) const { window_->framebufferSize(width, height); }
    void setWindowSize(int width, int height) { window_->setSize(width, height); }
    // Swaps the window's buffers and polls its events; false once the window was asked to
    // close. Headless: always true.
    bool swapAndPoll() { return window_->swapAndPoll(); }
    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ..."
    const std::string& description() const { return description_; }

private:
    explicit GlContext(std::unique_ptr<Window> window);
    std::unique_ptr<Window> window_;
    std::string description_;
};

} // namespace refit
