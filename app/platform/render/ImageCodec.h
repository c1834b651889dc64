#pragma once
// The one image decoder of the process (PNG and JPEG, to RGBA8) with the one pixel limit every
// image is held to, whether it comes as a texture file or inside a model; and PNG writing for
// screenshots.

#include "platform/render/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

// The largest image decoded, in pixels (8192 × 8192: 256 MiB of RGBA).
constexpr std::int64_t MaxImagePixels = 8192LL * 8192LL;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
};

// Why an image was not decoded.
struct ImageProblem {
    enum class Kind { NoData, Unreadable, TooLarge };
    Kind kind = Kind::NoData;
    std::string reason; // the decoder's, for Unreadable
    int width = 0;      // the size the header gives, for TooLarge
    int height = 0;
};

// Decodes PNG or JPEG bytes; the size is checked against MaxImagePixels from the header, before
// any pixel is decoded. nullopt, with problem filled, when the bytes are no image or too large.
std::optional<DecodedImage> decodeImage(std::string_view bytes, ImageProblem& problem);

// The texture of an image file. Throws AssetError naming file: "file: not a
// readable image (reason)", "...: 9000x9000 pixels is too large (at most 67108864 pixels)".
std::shared_ptr<Texture> decodeTexture(std::string_view bytes, const std::string& file);

// Writes RGBA pixels (rows from the top) as a PNG file: a temporary file, then a rename. Throws
// std::runtime_error naming the file.
void writePng(const std::string& file, int width, int height, const std::uint8_t* rgba);

// PNG and JPEG (quality 1..100) bytes of 8-bit pixels with 1 to 4 channels (grey, grey and
// alpha, RGB, RGBA; rows from the top, rows packed). Throws std::runtime_error when the size or
// the channel count is not one it can encode.
std::string encodePng(int width, int height, int channels, const std::uint8_t* pixels);
std::string encodeJpeg(int width, int height, int channels, const std::uint8_t* pixels,
                       int quality);

} // namespace refit
