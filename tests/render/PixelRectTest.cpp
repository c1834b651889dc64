#include "support/TestWorld.h"

#include "platform/render/Camera.h"
#include "platform/render/PixelRect.h"

namespace refit::test {

// A camera at the origin looking along +z with a 90 degree view of a 200 × 100 image: a point
// (x, y) at depth d lands at pixel (100 + 50 x / d, 50 + 50 y / d).
class ScreenAreaTest : public WorldTest {
protected:
    ScreenAreaTest() {
        camera = &createObject("Camera").addComponent<Camera>();
        camera->fieldOfView = 90;
    }
    Camera* camera = nullptr;
};

TEST_F(ScreenAreaTest, BoxesCoverTheRectangleTheirCornersProjectTo) {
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

TEST(PixelRect, OverlapNeedsACommonPixel) {
    struct Case {
        PixelRect a, b;
        bool overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false}, // side by side
        {{0, 0, 10, 10}, {2, 2, 1, 1}, true},   // inside
        {{0, 0, 10, 10}, {2, 2, 0, 5}, false},  // empty
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
    }
}

} // namespace refit::test
