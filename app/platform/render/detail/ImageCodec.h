#pragma once
// PNG reading and writing for textures and screenshots.

#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>

namespace refit::detail {

// Decodes PNG (or JPEG) bytes into an RGBA texture. Throws AssetError naming
// label.
std::shared_ptr<Texture> decodeImage(std::string_view bytes, const std::string& label);
// Writes RGBA pixels (rows from the top) as a PNG file: a temporary file, then
// a rename. Throws std::runtime_error naming the file.
void writePng(const std::string& file, int width, int height, const std::uint8_t* rgba);

} // namespace refit::detail
