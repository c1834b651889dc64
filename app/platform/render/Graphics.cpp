/*
 * Keeps one world's rendering state and passes clears and copies on to its FramePlanner together
 * with the current RenderDevice. The setters and getters that take a name turn it into an id with
 * Shader::propertyToId, so a value set by name is found by id and the other way round. Temporary
 * images move between two lists, inUse_ while checked out and free_ once released, and
 * endOfFrame() thins out the second by age.
 */
#include "platform/render/Graphics.h"

#include "platform/render/FramePlanner.h"
#include "platform/render/Material.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Shader.h"

#include <algorithm>

namespace refit {

namespace {
// Released temporaries older than this many frames are freed.
constexpr std::int64_t PoolFrames = 8;
} // namespace

Graphics::Graphics(World& world) : world_(world) {
    const ProjectSettings& settings = world.project().settings;
    setScreenSize(settings.screenWidth, settings.screenHeight);
    setAntiAliasing(settings.antiAliasing);
    setSmoothEdges(settings.smoothEdges != 0);
}

void Graphics::setScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

RenderImage& Graphics::screenImage() {
    // Made on first use and again after a size change, so don't keep the returned reference across
    // setScreenSize(): the next call replaces the image.
    if (!screen_ || screen_->width() != width_ || screen_->height() != height_)
        screen_ = std::make_shared<RenderImage>(RenderImageDesc{width_, height_, 24});
    return *screen_;
}

void Graphics::setGlobalTexture(int id, std::shared_ptr<Texture> texture) {
    globals_.textures[id] = std::move(texture);
}
void Graphics::setGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    setGlobalTexture(Shader::propertyToId(name), std::move(texture));
}
void Graphics::setGlobalColor(std::string_view name, const Rgba& c) {
    setGlobalColor(Shader::propertyToId(name), c);
}
void Graphics::setGlobalVector(std::string_view name, const Vec4& v) {
    setGlobalVector(Shader::propertyToId(name), v);
}
void Graphics::setGlobalFloat(std::string_view name, float f) {
    setGlobalFloat(Shader::propertyToId(name), f);
}

std::shared_ptr<Texture> Graphics::globalTexture(int id) const {
    return globals_.texture(id);
}
std::shared_ptr<Texture> Graphics::globalTexture(std::string_view name) const {
    return globalTexture(Shader::propertyToId(name));
}
const Vec4* Graphics::globalVector(int id) const {
    return globals_.vector(id);
}
const float* Graphics::globalFloat(int id) const {
    return globals_.scalar(id);
}

std::shared_ptr<RenderImage> Graphics::getTemporary(const RenderImageDesc& wanted) {
    RenderImageDesc desc = wanted;
    // Clamped before the search, so a request for 0 x 0 finds a pooled 1 x 1 image.
    desc.width = std::max(1, desc.width);
    desc.height = std::max(1, desc.height);
    auto it = std::find_if(free_.begin(), free_.end(),
                           [&](const Pooled& p) { return p.image->desc() == desc; });
    std::shared_ptr<RenderImage> image;
    if (it != free_.end()) {
        image = std::move(it->image);
        free_.erase(it);
    } else {
        image = std::make_shared<RenderImage>(desc);
    }
    // The list shares ownership: a temporary that is not released stays alive until shutdown(),
    // even if the caller drops it.
    inUse_.push_back(image);
    return image;
}

void Graphics::releaseTemporary(const std::shared_ptr<RenderImage>& image) {
    auto it = std::find(inUse_.begin(), inUse_.end(), image);
    // A second release of the same image ends here, so it can't enter the pool twice and be handed
    // to two users.
    if (!image || it == inUse_.end())
        return;
    inUse_.erase(it);
    free_.push_back({image, world_.frameCount()});
}

void Graphics::clearRenderTarget(bool depth, bool color, const Rgba& value) {
    if (auto* device = RenderDevice::current())
        FramePlanner::of(world_).clear(target_, depth, color, value, *device);
}

void Graphics::blit(Texture& source, RenderImage* destination, const Material* material, int pass,
                    const std::optional<PixelRect>& scissor) {
    // Set before the device is looked up, so the current target changes even when nothing is
    // drawn.
    target_ = destination;
    if (auto* device = RenderDevice::current())
        FramePlanner::of(world_).blit(source, destination, material, pass, *device, scissor);
}

void Graphics::endOfFrame() {
    std::int64_t now = world_.frameCount();
    // An image released in frame 10 survives the end of frame 18 (18 - 10 = 8) and goes at the end
    // of frame 19.
    std::erase_if(free_, [&](const Pooled& p) { return now - p.releasedFrame > PoolFrames; });
    // A plain pointer that keeps no image alive, so it isn't carried into the next frame.
    target_ = nullptr;
}

void Graphics::shutdown() {
    free_.clear();
    inUse_.clear();
    globals_.textures.clear();
    screen_.reset();
}

} // namespace refit
