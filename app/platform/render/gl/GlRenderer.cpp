/*
 * Ties one World to the process-wide GlDevice: the FramePlanner draws the world's frame on that
 * device, and the finished picture lives in the screen image of Graphics. From there it is either
 * shown in the window or read back as a Texture or PNG. Install comes first, since it leaves the
 * context options where the constructor picks them up to make the device. Window functions check
 * the current context and do nothing useful when it is headless.
 */
#include "platform/render/gl/GlRenderer.h"

#include "platform/render/FramePlanner.h"
#include "platform/render/Graphics.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/gl/GlDevice.h"

#include <chrono>
#include <cstring>

namespace refit {

namespace {
// Holds the options between install() and the constructor, which takes only the World and so
// cannot receive them as an argument.
GlContext::Options& pendingOptions() {
    static GlContext::Options options;
    return options;
}
} // namespace

GlRenderer& GlRenderer::install(World& world, const GlContext::Options& options) {
    pendingOptions() = options;
    return world.system<GlRenderer>();
}

GlRenderer::GlRenderer(World& world) : world_(world) {
    Graphics& g = Graphics::of(world);
    GlContext::Options options = pendingOptions();
    // The size in Graphics wins over any width and height passed to install().
    options.width = g.screenWidth();
    options.height = g.screenHeight();
    GlDevice::instance(options);
}

bool GlRenderer::windowed() const {
    return GlContext::current() && GlContext::current()->windowed();
}

void GlRenderer::setScreenSize(int width, int height) {
    Graphics& g = Graphics::of(world_);
    g.setScreenSize(width, height);
    if (windowed())
        GlContext::current()->setWindowSize(g.screenWidth(), g.screenHeight());
}

void GlRenderer::renderFrame() {
    FramePlanner::of(world_).renderFrame(GlDevice::instance());
}

void GlRenderer::render() {
    renderFrame();
}

void GlRenderer::endOfFrame() {
    GlDevice::instance().endFrame();
    GlDevice::instance().collectGarbage();
}

Texture GlRenderer::readPixels() {
    RenderImage& screen = Graphics::of(world_).screenImage();
    // Read straight into the picture handed out: no second screen-sized buffer.
    Texture out(screen.width(), screen.height());
    std::vector<std::uint8_t>& pixels = out.editPixels();
    GlDevice::instance().readPixels(screen, pixels);
    // A screen is opaque: where the cameras left alpha below 1 (a background colour with alpha
    // 0, as the default camera's is), a window shows the colour as it is, and so must an image
    // file, which a viewer would otherwise blend over its own backdrop.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return out;
}

void GlRenderer::savePng(const std::string& file) {
    Texture t = readPixels();
    writePng(file, t.width(), t.height(), t.pixels().data());
}

Texture GlRenderer::readWindowPixels() {
    GlContext* context = GlContext::current();
    if (!context || !context->windowed())
        return {};
    int w = 0, h = 0;
    context->framebufferSize(w, h);
    // Fills the back buffer afresh and reads it before any swap, as the device requires.
    GlDevice::instance().present(Graphics::of(world_).screenImage(), w, h);
    auto pixels = GlDevice::instance().readWindowPixels(w, h);
    Texture out(w, h);
    std::memcpy(out.editPixels().data(), pixels.data(), pixels.size());
    return out;
}

bool GlRenderer::present() {
    GlContext* context = GlContext::current();
    // Headless counts as success, because false means that the loop should end.
    if (!context || !context->windowed())
        return true;
    int w = 0, h = 0;
    context->framebufferSize(w, h);
    GlDevice::instance().present(Graphics::of(world_).screenImage(), w, h);
    return context->swapAndPoll();
}

void GlRenderer::runWindowed(const std::function<void(World&)>& perFrame) {
    if (!windowed())
        return;
    // Taken before the loop, so the first dt is close to zero; each later dt spans the whole
    // previous iteration, including its present().
    auto last = std::chrono::steady_clock::now();
    while (!world_.quitRequested()) {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (perFrame)
            perFrame(world_);
        world_.step(dt);
        if (!present())
            break;
    }
}

} // namespace refit
