/*
 * Checks the rectangle arithmetic that limits the glow's blur to part of the screen: scaling
 * between image sizes, conversion to fractions and back, and the blur area built from a glow area.
 */
#include <gtest/gtest.h>

#include "highlight/detail/GlowBlur.h"
#include "highlight/detail/HighlightArea.h"

namespace refit::test {

TEST(HighlightArea, RectanglesScaleOutwardsAndRoundTripThroughFractions) {
    struct Case {
        PixelRect from;
        int fromWidth, fromHeight, toWidth, toHeight;
        PixelRect expected;
    };
    // Near edges round down and far edges up: pixel 9 to 10 at a quarter spans 2.25 to 2.5 and
    // becomes texel 2 to 3.
    const Case cases[] = {
        {{8, 4, 8, 4}, 16, 8, 4, 2, {2, 1, 2, 1}},
        {{9, 4, 1, 1}, 16, 8, 4, 2, {2, 1, 1, 1}}, // a pixel inside a texel keeps the texel
        {{0, 0, 1281, 721}, 1281, 721, 320, 180, {0, 0, 320, 180}},
        {{}, 16, 8, 4, 2, {}},
    };
    for (const auto& c : cases) {
        PixelRect r = detail::scaleRect(c.from, c.fromWidth, c.fromHeight, c.toWidth, c.toHeight);
        EXPECT_EQ(r, c.expected) << c.from.x << "," << c.from.y;
        Vec4 uv = detail::rectToUv(r, c.toWidth, c.toHeight);
        EXPECT_EQ(detail::uvToRect(uv, c.toWidth, c.toHeight), r);
    }
    EXPECT_EQ(detail::rectToUv({}, 10, 10), Vec4(0));
    EXPECT_TRUE(detail::uvToRect(Vec4(0), 10, 10).empty());
}

TEST(HighlightArea, TheBlurAreaIsTheGlowAtAQuarterGrownByTheBlursReach) {
    // 400 / 4 - 6 = 94, and 40 / 4 + 2 * 6 = 22.
    EXPECT_EQ(detail::blurArea({400, 200, 40, 40}, 1280, 720, 320, 180),
              (PixelRect{94, 44, 22, 22}));
    // At the corner the margin is cut off at 0, leaving 2 + 6 = 8.
    EXPECT_EQ(detail::blurArea({0, 0, 8, 8}, 1280, 720, 320, 180), (PixelRect{0, 0, 8, 8}));
    EXPECT_EQ(detail::blurArea({0, 0, 1280, 720}, 1280, 720, 320, 180),
              (PixelRect{0, 0, 320, 180}));
    EXPECT_TRUE(detail::blurArea({}, 1280, 720, 320, 180).empty());
}

} // namespace refit::test
