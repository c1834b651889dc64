#pragma once
// A texture's mip chain made on the CPU. glGenerateMipmap on the software rasterizer draws each
// level through a blit program that it compiles on first use (about 0.1 s of a start), so the
// levels of a drawn picture are filtered here and uploaded one by one instead.

#include <cstdint>
#include <span>
#include <vector>

namespace refit::detail {

// The next level of a width x height RGBA8 picture: max(1, size / 2) on each side, every texel
// the bilinear sample of the level above at its centre (a 2x2 average where a side is even)
// in 8-bit steps. A picture of 1x1 has no next level: returns an empty vector.
std::vector<std::uint8_t> halveRgba8(std::span<const std::uint8_t> rgba, int width, int height);

// Uploads level 0 and every level below it to the texture bound to GL_TEXTURE_2D as GL_RGBA8.
// rgba holds width x height x 4 bytes.
void uploadWithMipChain(const std::uint8_t* rgba, int width, int height);

} // namespace refit::detail
