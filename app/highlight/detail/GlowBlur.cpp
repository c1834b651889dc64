/*
 * Maps a rectangle of the screen-sized image onto the blurred image and widens it by the blur's
 * reach.
 */
#include "highlight/detail/GlowBlur.h"

#include "highlight/detail/HighlightArea.h"

namespace refit::detail {

PixelRect blurArea(const PixelRect& glowRect, int width, int height, int blurWidth,
                   int blurHeight) {
    PixelRect r = scaleRect(glowRect, width, height, blurWidth, blurHeight);
    // Tested before growing, since an empty area with a margin added would no longer be empty.
    if (r.empty())
        return {};
    // For a width of 1920 blurred at 480, x from 400 to 800 becomes 100 to 200 and then 94 to 206.
    const int x0 = std::max(0, r.x - BlurReach), y0 = std::max(0, r.y - BlurReach);
    const int x1 = std::min(blurWidth, r.x + r.width + BlurReach);
    const int y1 = std::min(blurHeight, r.y + r.height + BlurReach);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace refit::detail
