// Fuzzes the shader file reader: any text gives a shader or an AssetError naming the file and the
// line, never a crash or another exception.

#include "platform/assets/AssetStore.h"
#include "platform/render/Shader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        refit::Shader::parse(text, "fuzz.shader");
    } catch (const refit::AssetError&) {
    }
    return 0;
}
