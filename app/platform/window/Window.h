#pragma once
// Where the frames of the process are shown and where its pointer and keys come from, with an
// OpenGL 3.3 core context made current on the calling thread: a desktop window (GLFW) or no
// window at all (headless, through EGL). The renderer draws into the context; the host forwards
// the window's input to a world. Backends are opened through openWindow() (WindowFactory.h).

#include <string>

namespace refit {

class Input;

struct WindowOptions {
    bool window = false; // a window when a display is there; headless otherwise
    int width = 1280;
    int height = 720;
    std::string title = "refit";
    bool vsync = true;
    // A window covering the primary monitor at its current mode (width and height are then the
    // monitor's); ignored headless.
    bool fullscreen = false;
};

class Window {
public:
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False for a headless backend, which has nothing to show and no input.
    virtual bool windowed() const = 0;
    // The drawable size in framebuffer pixels; (0, 0) headless.
    virtual void framebufferSize(int& width, int& height) const = 0;
    // The density of the display the window is on, in framebuffer pixels per inch; 0 when the
    // display does not report its size, and headless.
    virtual float dotsPerInch() const { return 0; }
    // Asks for a new size in window units; no-op headless.
    virtual void setSize(int width, int height) = 0;
    // Shows the frame drawn since the last call and takes the pending events; false once the
    // window was asked to close. Headless: always true.
    virtual bool swapAndPoll() = 0;
    // From now on the pointer, wheel and keys of the window are injected into input (nullptr:
    // into nothing). The caller keeps input alive until it forwards elsewhere. Headless: no-op.
    virtual void forwardInput(Input* input) = 0;

protected:
    Window() = default;
};

} // namespace refit
