#include "support/TestWorld.h"

#include "highlight/detail/GlowBlur.h"
#include "highlight/detail/HighlightArea.h"
#include "platform/render/Camera.h"

namespace refit::test {

using detail::ScreenArea;

// A camera at the origin looking along +z with a 90 degree view of a 200 × 100 image: a point
// (x, y) at depth d lands at pixel (100 + 50 x / d, 50 + 50 y / d).
class HighlightAreaTest : public WorldTest {
protected:
    HighlightAreaTest() {
        camera = &createObject("Camera").addComponent<Camera>();
        camera->fieldOfView = 90;
    }
    Camera* camera = nullptr;
};

TEST_F(HighlightAreaTest, BoxesCoverTheRectangleTheirCornersProjectTo) {
    struct Case {
        const char* what;
        std::vector<Aabb> boxes;
        int margin;
        PixelRect expected;
    };
    const Case cases[] = {
        {"nothing", {}, 4, {}},
        // The nearest corners, at depth 10, reach 5 pixels out from (100, 50).
        {"a box in the middle", {{{0, 0, 11}, {1, 1, 1}}}, 0, {95, 45, 10, 10}},
        {"grown by the margin", {{{0, 0, 11}, {1, 1, 1}}}, 3, {92, 42, 16, 16}},
        {"clipped at the edges", {{{0, 0, 11}, {1, 1, 1}}}, 100, {0, 0, 200, 100}},
        // Pixels 72.5 to 77.5 and 122.5 to 127.5 across, 47.5 to 52.5 and 60 to 65 up.
        {"two boxes",
         {{{-5, 0, 10}, {0.5f, 0.5f, 0}}, {{5, 2.5f, 10}, {0.5f, 0.5f, 0}}},
         0,
         {72, 47, 56, 18}},
        {"off to the side", {{{100, 0, 10}, {1, 1, 1}}}, 2, {}},
        {"reaching behind the eye", {{{0, 0, 0}, {1, 1, 1}}}, 0, {0, 0, 200, 100}},
        {"behind the camera", {{{0, 0, -10}, {1, 1, 1}}}, 0, {0, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        ScreenArea area(*camera, 200, 100);
        for (const auto& box : c.boxes)
            area.add(box);
        EXPECT_EQ(area.rect(c.margin), c.expected) << c.what;
    }
}

TEST(HighlightArea, RectanglesScaleOutwardsAndRoundTripThroughFractions) {
    struct Case {
        PixelRect from;
        int fromWidth, fromHeight, toWidth, toHeight;
        PixelRect expected;
    };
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
    EXPECT_EQ(detail::blurArea({400, 200, 40, 40}, 1280, 720, 320, 180),
              (PixelRect{94, 44, 22, 22}));
    EXPECT_EQ(detail::blurArea({0, 0, 8, 8}, 1280, 720, 320, 180), (PixelRect{0, 0, 8, 8}));
    EXPECT_EQ(detail::blurArea({0, 0, 1280, 720}, 1280, 720, 320, 180),
              (PixelRect{0, 0, 320, 180}));
    EXPECT_TRUE(detail::blurArea({}, 1280, 720, 320, 180).empty());
}

} // namespace refit::test
