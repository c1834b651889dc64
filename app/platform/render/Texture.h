#pragma once
// A CPU-side RGBA8 image; the renderer uploads it when its version changes.
// Video frames and loaded PNG files arrive as textures.

#include "platform/assets/Asset.h"

#include <cstdint>
#include <vector>

namespace refit {

class Texture : public Asset {
public:
    Texture() = default;
    Texture(int width, int height) { resize(width, height); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Four bytes per pixel, rows from the top.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& editPixels() {
        ++version_;
        return pixels_;
    }
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        ++version_;
    }
    std::uint64_t version() const { return version_; }

protected:
    // For images whose pixels live on the graphics device only (render images).
    void setSizeWithoutPixels(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.clear();
        ++version_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

} // namespace refit
