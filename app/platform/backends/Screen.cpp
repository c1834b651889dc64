/*
 * Shows a world through the OpenGL renderer, in a window or headless, behind the Screen interface.
 * Drawing and reading back go to the renderer, while window size, pixel density and the
 * description come from the GL context. Both are held by reference, as is the world, so the screen
 * owns none of them.
 */
#include "platform/backends/Screen.h"

#include "platform/input/Input.h"
#include "platform/render/gl/GlContext.h"
#include "platform/render/gl/GlRenderer.h"

namespace refit {

namespace {
class GlScreen : public Screen {
public:
    // Members are initialised in the order they are declared, not as listed here: the renderer is
    // installed before the current context is dereferenced, so renderer_ must stay declared above
    // context_.
    GlScreen(World& world, const WindowOptions& options)
        : world_(world), renderer_(GlRenderer::install(world, options)),
          context_(*GlContext::current()), fullscreen_(options.fullscreen) {}

    bool windowed() const override { return renderer_.windowed(); }
    void setScreenSize(int width, int height) override {
        // A full-screen window keeps the monitor's mode: the screen image takes its size, so
        // that the picture is not stretched and a saved frame is what the monitor shows.
        if (windowed() && fullscreen_)
            context_.window().framebufferSize(width, height);
        renderer_.setScreenSize(width, height);
    }
    void savePng(const std::string& file) override { renderer_.savePng(file); }
    Texture readPixels() override { return renderer_.readPixels(); }
    void play(const std::function<void(World&)>& perFrame) override {
        if (!windowed())
            return;
        Window& window = context_.window();
        window.forwardInput(&Input::of(world_));
        // Its destructor ends the forwarding when play is left, also by an exception from
        // perFrame, so the window does not keep a pointer to this world's input.
        struct Unforward {
            Window& window;
            ~Unforward() { window.forwardInput(nullptr); }
        } unforward{window};
        renderer_.runWindowed(perFrame);
    }
    float dotsPerInch() const override {
        return windowed() ? context_.window().dotsPerInch() : 0.0f;
    }
    const std::string& description() const override { return context_.description(); }

private:
    World& world_;
    GlRenderer& renderer_;
    GlContext& context_;
    bool fullscreen_;
};
} // namespace

std::unique_ptr<Screen> openScreen(World& world, const WindowOptions& options) {
    return std::make_unique<GlScreen>(world, options);
}

} // namespace refit
