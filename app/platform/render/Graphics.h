#pragma once
// The rendering state of one world: the screen size, the quality settings'
// sample count, global shader properties, the pool of temporary render images,
// the current render target, the UI draw list of the frame, and image copies
// through materials. Reached with world.system<Graphics>() or
// Graphics::of(world). Drawing is planned by the world's FramePlanner and goes to
// the process's RenderDevice; without one (headless tests that draw nothing) the
// state is kept and nothing is drawn.

#include "platform/math/Types.h"
#include "platform/render/FramePlan.h"
#include "platform/render/RenderImage.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/UiDrawList.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace refit {

class Material;
class Texture;

class Graphics : public WorldSystem {
public:
    explicit Graphics(World& world);
    static Graphics& of(World& world) { return world.system<Graphics>(); }
    World& world() const { return world_; }

    // ---- Screen: the size comes from the project settings ("screen": {"width",
    // "height"}), 1280 × 720 without them; sizes below 1 become 1.
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void setScreenSize(int width, int height);
    // The image the cameras that target the screen draw into, screen-sized, with
    // depth; the host shows it or reads it back.
    RenderImage& screenImage();
    // The quality settings' anti-aliasing sample count (project settings
    // "quality": {"antiAliasing"}), 1 by default.
    int antiAliasing() const { return antiAliasing_; }
    void setAntiAliasing(int samples) { antiAliasing_ = samples < 1 ? 1 : samples; }
    // Whether the screen's edges are smoothed after the cameras have drawn (project settings
    // "quality": {"smoothEdges": 1}), off by default.
    bool smoothEdges() const { return smoothEdges_; }
    void setSmoothEdges(bool on) { smoothEdges_ = on; }
    Rgba ambientColor{0.25f, 0.25f, 0.28f, 1};

    // ---- Global shader properties, seen by every shader that no material value
    // overrides.
    void setGlobalTexture(int id, std::shared_ptr<Texture> texture);
    void setGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture);
    void setGlobalColor(int id, const Rgba& c) { globals_.vectors[id] = {c.r, c.g, c.b, c.a}; }
    void setGlobalColor(std::string_view name, const Rgba& c);
    void setGlobalVector(int id, const Vec4& v) { globals_.vectors[id] = v; }
    void setGlobalVector(std::string_view name, const Vec4& v);
    void setGlobalFloat(int id, float f) { globals_.floats[id] = f; }
    void setGlobalFloat(std::string_view name, float f);
    // nullptr / false when the global is not set.
    std::shared_ptr<Texture> globalTexture(int id) const;
    std::shared_ptr<Texture> globalTexture(std::string_view name) const;
    const Vec4* globalVector(int id) const;
    const float* globalFloat(int id) const;
    const ShaderGlobals& globals() const { return globals_; }

    // ---- Temporary images: a free image of the same description is reused,
    // otherwise a new one is made. Released images stay pooled for a few frames.
    std::shared_ptr<RenderImage> getTemporary(const RenderImageDesc& desc);
    // No-op for nullptr or an image that is not a checked-out temporary.
    void releaseTemporary(const std::shared_ptr<RenderImage>& image);
    std::size_t temporariesInUse() const { return inUse_.size(); }
    std::size_t temporariesPooled() const { return free_.size(); }

    // ---- Drawing. The current target is where clearRenderTarget and a blit
    // without a destination go; nullptr is the screen.
    RenderImage* renderTarget() const { return target_; }
    void setRenderTarget(RenderImage* image) { target_ = image; }
    void clearRenderTarget(bool depth, bool color, const Rgba& value);
    // Draws source into destination (nullptr: the screen) through material's pass
    // (-1: every pass), the source bound as "_MainTex"; without a material a
    // plain scaled copy. Makes destination the current target. With a scissor, only that
    // rectangle of the destination is drawn (highlights draw round their objects only).
    void blit(Texture& source, RenderImage* destination, const Material* material = nullptr,
              int pass = -1, const std::optional<PixelRect>& scissor = std::nullopt);

    // ---- What the UI toolkit fills each frame and the renderer draws over the
    // 3D view.
    UiDrawList& uiDrawList() { return ui_; }

    void endOfFrame() override;
    void shutdown() override;

private:
    struct Pooled {
        std::shared_ptr<RenderImage> image;
        std::int64_t releasedFrame = 0;
    };
    World& world_;
    int width_ = 1280;
    int height_ = 720;
    int antiAliasing_ = 1;
    bool smoothEdges_ = false;
    std::shared_ptr<RenderImage> screen_;
    ShaderGlobals globals_;
    std::vector<std::shared_ptr<RenderImage>> inUse_;
    std::vector<Pooled> free_;
    RenderImage* target_ = nullptr;
    UiDrawList ui_;
};

} // namespace refit
