// Fuzzes the image decoder of standalone textures: any bytes give a texture within the pixel
// limit or an AssetError, never a crash or a decompression bomb's gigabytes.

#include "platform/assets/AssetStore.h"
#include "platform/render/Texture.h"
#include "platform/render/detail/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto texture = refit::detail::decodeImage(bytes, "fuzz.png");
        if (texture && static_cast<long>(texture->width()) * texture->height() > 64L << 20)
            __builtin_trap();
    } catch (const refit::AssetError&) {
    }
    return 0;
}
