#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "explode/Spliter.h"
#include "platform/ar/Tracking.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace refit::test {

// The exhibit scene rendered headless with the piece preview: the piece alone over the preview's
// backdrop, framed to face the visitor, larger after a pinch, and the specimen back once the
// preview is closed.
class PreviewImageTest : public RenderTest {
protected:
    PreviewImageTest() {
        registerAll();
        Graphics::of(*world).setScreenSize(SceneWidth, SceneHeight);
        world->loadScene("scenes/exhibit.json");
        world->findObject("Image Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        for (int i = 0; i < 20; ++i)
            frame(0.05f);
        // The backdrop is whatever colour the scene gives the preview camera.
        const Rgba bg =
            world->findObject("Preview/Preview Camera")->getComponent<Camera>()->backgroundColor;
        backdrop = {static_cast<int>(std::lround(bg.r * 255)),
                    static_cast<int>(std::lround(bg.g * 255)),
                    static_cast<int>(std::lround(bg.b * 255))};
    }
    // The interface is laid out in pixels for a tablet; smaller screens crowd it.
    static constexpr int SceneWidth = 960;
    static constexpr int SceneHeight = 540;

    Pixel pixel(int x, int y) const {
        const auto* p =
            pixels.pixels().data() + (static_cast<std::size_t>(y) * pixels.width() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The part of the view the interface leaves free (right of the carousel's tag, between the
    // top buttons and the slider, left of "To the floor"), and its pixels that are not the
    // backdrop.
    static constexpr int FreeLeft = 230, FreeTop = 56, FreeRight = 790, FreeBottom = 430;
    int pieceArea() const {
        int n = 0;
        for (int y = FreeTop; y < FreeBottom; ++y)
            for (int x = FreeLeft; x < FreeRight; ++x) {
                Pixel p = pixel(x, y);
                n += !isBackdrop(p);
            }
        return n;
    }
    bool isBackdrop(Pixel p) const {
        return std::abs(p.r - backdrop[0]) + std::abs(p.g - backdrop[1]) +
                   std::abs(p.b - backdrop[2]) <=
               12;
    }
    bool backdropAt(int x, int y) const { return isBackdrop(pixel(x, y)); }
    std::array<int, 3> backdrop{};
    void click(const char* path) { world->findObject(path)->getComponent<Button>()->Click(); }
    void pinch(float from, float to) {
        Input& input = Input::of(*world);
        const Vec2 c(SceneWidth / 2.0f, SceneHeight / 2.0f);
        for (int i = 0; i <= 8; ++i) {
            const float d = 0.5f * (from + (to - from) * float(i) / 8);
            input.setTouches({c - Vec2(d, 0), c + Vec2(d, 0)});
            frame(0.05f);
        }
        input.setTouches({});
        frame(0.05f);
    }
};

TEST_F(PreviewImageTest, ThePieceAloneOverTheBackdropGrowsByAPinchAndTheSpecimenComesBack) {
    click("UI/SliderPanel/Next Button");
    click("UI/SliderPanel/Next Button");
    for (int i = 0; i < 20; ++i)
        frame(0.05f);
    EXPECT_FALSE(backdropAt(SceneWidth / 2, SceneHeight / 2));
    EXPECT_FALSE(backdropAt(SceneWidth / 2, 8));

    click("UI/SliderPanel/Preview Button");
    frame(0.05f);
    frame(0.05f);
    // The preview camera's backdrop covers the view; the piece sits in its middle.
    EXPECT_TRUE(backdropAt(SceneWidth / 2, 8));
    // Framed: the piece turned to face the visitor takes a good share of the free view.
    const int before = pieceArea();
    EXPECT_GT(before, (FreeRight - FreeLeft) * (FreeBottom - FreeTop) / 8);

    // A drag over the piece turns it: the picture changes, its size hardly.
    Input& input = Input::of(*world);
    const Vec2 c(SceneWidth / 2.0f, SceneHeight / 2.0f);
    input.pointerMove(c);
    frame(0.05f);
    input.pointerDown(c);
    frame(0.05f);
    for (int i = 1; i <= 6; ++i) {
        input.pointerMove(c + Vec2(-12.0f * float(i), 6.0f * float(i)));
        frame(0.05f);
    }
    input.pointerUp(c + Vec2(-72, 36));
    frame(0.05f);
    const int turned = pieceArea();
    EXPECT_GT(turned, before / 2);
    EXPECT_LT(turned, before * 2);

    // REFIT_WRITE_DOCS_IMAGE=1 refreshes the picture the README shows.
    if (const char* write = std::getenv("REFIT_WRITE_DOCS_IMAGE"); write && *write == '1') {
        std::filesystem::create_directories(std::string(REFIT_SOURCE_DIR) + "/docs/images");
        renderer->savePng(std::string(REFIT_SOURCE_DIR) + "/docs/images/preview.png");
    }

    pinch(150, 300);
    const int after = pieceArea();
    EXPECT_GT(after, turned * 5 / 2); // twice the size, about four times the area

    click("UI/Close Preview Button");
    frame(0.05f);
    frame(0.05f);
    EXPECT_FALSE(backdropAt(SceneWidth / 2, 8));
    EXPECT_TRUE(logTexts(LogLevel::Error).empty())
        << ::testing::PrintToString(logTexts(LogLevel::Error));
}

} // namespace refit::test
