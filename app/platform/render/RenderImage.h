#pragma once
// Render images: textures that cameras, image copies and command lists draw
// into. The CPU side holds the description (size, colour format, depth buffer,
// multisampling, filtering); the render device allocates the image on first use
// or on create() and frees it on release() or when the image goes. A render
// image can be bound to materials and global properties like any texture.

#include "platform/math/Types.h"
#include "platform/render/Texture.h"

#include <memory>

namespace refit {

enum class RenderImageFormat {
    Default, // 8 bits per channel RGBA
    ARGB32,  // the same, asked for by name
    R8,      // a single 8-bit channel
    ARGBHalf,
    Depth, // a depth texture (a camera's depth texture mode)
};

enum class FilterMode { Point, Bilinear };

struct RenderImageDesc {
    int width = 1;
    int height = 1;
    int depthBits = 0; // 0, 16 or 24
    RenderImageFormat format = RenderImageFormat::Default;
    int antiAliasing = 1; // samples per pixel
    FilterMode filter = FilterMode::Bilinear;
    friend bool operator==(const RenderImageDesc&, const RenderImageDesc&) = default;
};

class RenderImage : public Texture {
public:
    // Sizes below 1 become 1; sample counts are 1, 2, 4 or 8 (others round down).
    explicit RenderImage(const RenderImageDesc& desc);
    RenderImage(int width, int height, int depthBits = 0,
                RenderImageFormat format = RenderImageFormat::Default)
        : RenderImage(RenderImageDesc{width, height, depthBits, format}) {}
    ~RenderImage() override;
    RenderImage(const RenderImage&) = delete;

    const RenderImageDesc& desc() const { return desc_; }
    int depthBits() const { return desc_.depthBits; }
    RenderImageFormat format() const { return desc_.format; }
    int antiAliasing() const { return desc_.antiAliasing; }
    // Takes effect at the next allocation (a created image is released first).
    void setAntiAliasing(int samples);
    FilterMode filterMode() const { return desc_.filter; }
    void setFilterMode(FilterMode f) { desc_.filter = f; }
    // (1 / width, 1 / height).
    Vec2 texelSize() const {
        return {1.0f / static_cast<float>(width()), 1.0f / static_cast<float>(height())};
    }

    // Allocates the image on the device now (when there is one); true when
    // allocated.
    bool create();
    // Frees the device memory; a later use allocates it again.
    void release();
    bool isCreated() const { return device_ != nullptr; }

    // What the device keeps for the image.
    struct DeviceData {
        virtual ~DeviceData() = default;
    };
    DeviceData* deviceData() const { return device_.get(); }
    void setDeviceData(std::unique_ptr<DeviceData> data) { device_ = std::move(data); }

private:
    RenderImageDesc desc_;
    std::unique_ptr<DeviceData> device_;
};

} // namespace refit
