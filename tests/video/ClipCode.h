#pragma once
// Reads the numbers that every frame of the exhibit's clips carries in its bottom strip
// (tools/clips/make_clips.sh): sixteen cells, 0-10 the frame number's bits (lowest first), 12-13
// the clip number's bits, 15 always white. A test sees from the pixels which frame is shown.

#include "platform/render/Texture.h"

#include <cstddef>

namespace refit::test {

struct ClipCode {
    int clip = -1;
    int frame = -1;
    // The always-white cell: false when the texture holds no clip frame at all.
    bool valid = false;
};

inline ClipCode readClipCode(const Texture& texture) {
    ClipCode code;
    int w = texture.width();
    int h = texture.height();
    if (w < 16 || h < 15 || texture.pixels().empty())
        return code;
    int cellW = w / 16;
    int cellH = h / 15;
    int stripY = h * 328 / 360;
    auto bit = [&](int cell) {
        int x = cell * cellW + cellW / 2;
        int y = stripY + cellH / 2;
        const auto* p = &texture.pixels()[(static_cast<std::size_t>(y) * w + x) * 4];
        return (p[0] + p[1] + p[2]) / 3 > 128;
    };
    code.valid = bit(15);
    if (!code.valid)
        return code;
    code.frame = 0;
    for (int i = 0; i <= 10; ++i)
        code.frame |= bit(i) << i;
    code.clip = bit(12) | (bit(13) << 1);
    return code;
}

} // namespace refit::test
