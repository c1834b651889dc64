// Fuzzes the image decoder (texture files and the images inside models): any bytes give an image
// within the pixel limit or a refusal, never a crash or a decompression bomb's gigabytes.

#include "platform/assets/AssetStore.h"
#include "platform/render/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    refit::ImageProblem problem;
    if (auto image = refit::decodeImage(bytes, problem)) {
        if (static_cast<std::int64_t>(image->width) * image->height > refit::MaxImagePixels ||
            image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
            __builtin_trap();
    }
    try {
        refit::decodeTexture(bytes, "fuzz.png");
    } catch (const refit::AssetError&) {
    }
    return 0;
}
