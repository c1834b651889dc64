#include "platform/render/gl/detail/MipChain.h"

#include "platform/render/gl/detail/Gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace refit::detail {

namespace {

// Where a texel of the smaller level samples the larger one along one side: the two source
// texels and the weight of the second, in 1/256ths.
struct Tap {
    int first, second, weight;
};

std::vector<Tap> taps(int from, int to) {
    std::vector<Tap> out(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        if (from == 2 * to) {
            out[static_cast<std::size_t>(i)] = {2 * i, 2 * i + 1, 128};
            continue;
        }
        // The texel's centre in the larger level's texel space, texel centres at whole numbers.
        double x = (i + 0.5) * from / to - 0.5;
        int x0 = static_cast<int>(std::floor(x));
        int weight = static_cast<int>(std::lround((x - x0) * 256));
        int a = std::clamp(x0, 0, from - 1);
        int b = std::clamp(x0 + 1, 0, from - 1);
        if (weight == 256)
            a = b, weight = 0;
        out[static_cast<std::size_t>(i)] = {a, b, weight};
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> halveRgba8(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 1 && height <= 1)
        return {};
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    const std::vector<Tap> across = taps(width, w);
    const std::vector<Tap> down = taps(height, h);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const auto row = [&](int y) { return rgba.data() + static_cast<std::size_t>(y) * width * 4; };
    // Interpolated across, then down, each step rounded to 8 bits as the rasterizer's own
    // filtering does, so the levels come out as its glGenerateMipmap would make them.
    const auto lerp = [](int a, int b, int weight) { return a + (((b - a) * weight + 128) >> 8); };
    std::uint8_t* dst = out.data();
    if (width == 2 * w && height == 2 * h) {
        // Both sides even: every weight is a half, and a half-way lerp is (a + b + 1) / 2, done
        // here for the four channels of a texel at once.
        const auto average = [](std::uint32_t a, std::uint32_t b) {
            return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
        };
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* r0 = row(2 * y);
            const std::uint8_t* r1 = row(2 * y + 1);
            for (int x = 0; x < w; ++x, r0 += 8, r1 += 8, dst += 4) {
                std::uint32_t t[4];
                std::memcpy(t, r0, 8);
                std::memcpy(t + 2, r1, 8);
                const std::uint32_t v = average(average(t[0], t[1]), average(t[2], t[3]));
                std::memcpy(dst, &v, 4);
            }
        }
        return out;
    }
    for (const Tap& ty : down) {
        const std::uint8_t* r0 = row(ty.first);
        const std::uint8_t* r1 = row(ty.second);
        for (const Tap& tx : across) {
            const std::uint8_t* a = r0 + tx.first * 4;
            const std::uint8_t* b = r0 + tx.second * 4;
            const std::uint8_t* c = r1 + tx.first * 4;
            const std::uint8_t* d = r1 + tx.second * 4;
            for (int k = 0; k < 4; ++k)
                *dst++ = static_cast<std::uint8_t>(
                    lerp(lerp(a[k], b[k], tx.weight), lerp(c[k], d[k], tx.weight), ty.weight));
        }
    }
    return out;
}

void uploadWithMipChain(const std::uint8_t* rgba, int width, int height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    std::span<const std::uint8_t> above(rgba, static_cast<std::size_t>(width) * height * 4);
    std::vector<std::uint8_t> level; // the level just uploaded, the source of the next
    for (int i = 1, w = width, h = height; w > 1 || h > 1; ++i) {
        level = halveRgba8(above, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        above = level;
    }
}

} // namespace refit::detail
