#pragma once
// The OpenGL renderer of a world, and the screen output the exhibit host uses. Installing it
// makes the process's GL context (headless through EGL, or a GLFW window) on first use; from
// then on the world's render phase draws every enabled camera in depth order (each with its
// command lists and image steps) and then the UI draw list over the screen image.
//
//     auto& renderer = GlRenderer::install(world, {.window = false});
//     renderer.setScreenSize(1280, 720);        // also Graphics::of(world).setScreenSize
//     world.step(1.0f / 60);                    // the render phase draws the frame
//     renderer.savePng("frame.png");            // what the screen shows, as a PNG
//     Texture pixels = renderer.readPixels();   // or the pixels, RGBA rows from the top
//
// In a window: renderer.runWindowed() steps the world in real time, showing each frame, until
// the window closes or world.requestQuit(); or call present() after each step yourself.

#include "platform/render/Texture.h"
#include "platform/render/gl/GlContext.h"
#include "platform/scene/World.h"

#include <functional>
#include <string>

namespace refit {

class GlRenderer : public WorldSystem {
public:
    // Makes (or finds) the renderer of world; the first call in the process decides between a
    // window and headless. Throws std::runtime_error when no GL context can be made.
    static GlRenderer& install(World& world, const GlContext::Options& options = {});
    explicit GlRenderer(World& world);

    bool windowed() const;
    // The screen size (Graphics::setScreenSize); in a window, the window follows.
    void setScreenSize(int width, int height);
    // Draws the frame now (what the render phase does), without stepping the world.
    void renderFrame();
    // The screen image as it stands, RGBA rows from the top, opaque as a screen shows it.
    Texture readPixels();
    // What the window shows of the screen image: it is copied to the window's back buffer and
    // read back (window-sized; the buffers are not swapped). Headless: an empty texture.
    Texture readWindowPixels();
    // Writes the screen image as a PNG file (atomically). Throws std::runtime_error naming the
    // file when it cannot be written.
    void savePng(const std::string& file);
    // Shows the screen image in the window and swaps; false once the window was asked to
    // close. Headless: does nothing and gives true.
    bool present();
    // Steps the world in real time and presents each frame until the window closes or the
    // world asks to quit; perFrame runs before each step. Headless: returns at once.
    void runWindowed(const std::function<void(World&)>& perFrame = {});

    void render() override;
    void endOfFrame() override;

private:
    World& world_;
};

} // namespace refit
