#pragma once
// A CPU-side RGBA8 image; the renderer uploads it when its version changes.
// Video frames and loaded PNG files arrive as textures. An image nothing reads on the CPU
// (a loaded picture, a model's texture) can ask to drop its pixels once the device holds them:
// it keeps its size, and setting its pixels again makes it uploadable again.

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
    // On an image whose pixels were released this is a zeroed buffer the caller fills whole.
    std::vector<std::uint8_t>& editPixels() {
        if (released_) {
            pixels_.assign(byteCount(), 0);
            released_ = false;
        }
        version_ = freshVersion();
        return pixels_;
    }
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.assign(byteCount(), 0);
        released_ = false;
        version_ = freshVersion();
    }
    std::uint64_t version() const { return version_; }

    // Lets the device free the CPU pixels after it uploads them. Off by default: streams and
    // images read back on the CPU keep theirs.
    void setReleaseAfterUpload(bool release) { releaseAfterUpload_ = release; }
    bool releasesAfterUpload() const { return releaseAfterUpload_; }
    // Frees the pixels, keeping size and version: what the device uploaded stays current.
    void releasePixels() {
        std::vector<std::uint8_t>().swap(pixels_);
        released_ = width_ > 0 && height_ > 0;
    }
    bool pixelsReleased() const { return released_; }

protected:
    // For images whose pixels live on the graphics device only (render images).
    void setSizeWithoutPixels(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.clear();
        released_ = false;
        version_ = freshVersion();
    }

private:
    std::size_t byteCount() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = freshVersion();
    bool releaseAfterUpload_ = false;
    bool released_ = false;
};

} // namespace refit
