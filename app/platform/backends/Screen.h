#pragma once
// What a host shows a world on, with the backends picked in one place: the OpenGL renderer,
// drawing into a GLFW window when one is asked for and a display is there, or into the EGL
// headless context otherwise. The host sees this interface only, never a backend's header.
//
//     auto screen = openScreen(world, {.window = true, .width = 1280, .height = 720});
//     screen->setScreenSize(1280, 720);
//     if (screen->windowed()) screen->play();          // until the window closes
//     else { world.step(1.0f / 30); screen->savePng("frame.png"); }

#include "platform/render/Texture.h"
#include "platform/window/Window.h"

#include <functional>
#include <memory>
#include <string>

namespace refit {

class World;

class Screen {
public:
    virtual ~Screen() = default;

    // False when the frames go nowhere but into images (headless).
    virtual bool windowed() const = 0;
    // The screen size for drawing, layout and input; in a window, the window follows. A
    // full-screen window keeps the monitor's size instead of the one asked.
    virtual void setScreenSize(int width, int height) = 0;
    // Writes what the screen shows as a PNG file (atomically). Throws std::runtime_error
    // naming the file when it cannot be written.
    virtual void savePng(const std::string& file) = 0;
    // The screen image as it stands after the last frame, RGBA rows from the top.
    virtual Texture readPixels() = 0;
    // Steps the world in real time, showing each frame, with the window's pointer and keys
    // forwarded to the world's input, until the window closes or the world asks to quit;
    // perFrame runs before each step. Headless: returns at once.
    virtual void play(const std::function<void(World&)>& perFrame = {}) = 0;
    // The display's pixels per inch (Window::dotsPerInch); 0 when unknown and headless.
    virtual float dotsPerInch() const = 0;
    // The renderer and its device: "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ...".
    virtual const std::string& description() const = 0;
};

// Installs the renderer of world and opens its backends (the first screen of the process
// decides between a window and headless). The world outlives the screen. Throws
// std::runtime_error saying what failed when nothing can be drawn.
std::unique_ptr<Screen> openScreen(World& world, const WindowOptions& options);

} // namespace refit
