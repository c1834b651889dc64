/*
 * Turns encoded image bytes into RGBA textures and RGBA pixels into PNG files. Each direction goes
 * through memory, so writePng() touches the disk only once the whole PNG has been encoded, and
 * both functions report failure by throwing.
 */
#include "platform/render/detail/ImageCodec.h"

#include "platform/assets/AssetStore.h"

// Our own copies of the decoder and encoder, with internal linkage so that they
// never clash with another module's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include <cstring>
#include <limits>
#include <string>

namespace refit::detail {

std::shared_ptr<Texture> decodeImage(std::string_view bytes, const std::string& label) {
    // The decoder takes the length as an int, so a larger size would change its value in the cast
    // below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw AssetError(fmt::format("Texture::load(): {}: the file is too large", label));
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data)
        throw AssetError(fmt::format("Texture::load(): {}: not a readable image ({})", label,
                                     stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    auto texture = std::make_shared<Texture>(w, h);
    // The 4 asked of the decoder makes it expand grey or RGB files to four bytes per pixel, which
    // matches the buffer the texture's constructor has sized.
    std::memcpy(texture->editPixels().data(), data, static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return texture;
}

void writePng(const std::string& file, int width, int height, const std::uint8_t* rgba) {
    std::string encoded;
    // The encoder takes a plain function pointer, so the lambda captures nothing and gets the
    // string through context.
    auto sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(sink, &encoded, width, height, 4, rgba, width * 4))
        throw std::runtime_error(fmt::format("writePng(): {}: encoding failed", file));
    writeFileAtomically(file, encoded);
}

} // namespace refit::detail
