#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "highlight/GlowObject.h"
#include "highlight/OutlineController.h"
#include "platform/ui/Button.h"

#include <cstdlib>
#include <filesystem>

namespace refit::test {

// The highlight scene as the exhibit shows it: the specimen, a marker with the material outline
// and one on the "Outline" layer, buttons that start and stop the glow and the outline.
class HighlightSceneTest : public RenderTest {
protected:
    HighlightSceneTest() {
        registerAll();
        Project p;
        p.layers = {{8, "Outline"}};
        world->setProject(p);
        Graphics::of(*world).setScreenSize(SceneWidth, SceneHeight);
    }
    static constexpr int SceneWidth = 480;
    static constexpr int SceneHeight = 270;

    Pixel pixel(int x, int y) const {
        const auto* p =
            pixels.pixels().data() + (static_cast<std::size_t>(y) * pixels.width() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in a box whose colour passes the test.
    template <class F>
    int count(int x0, int y0, int x1, int y1, F&& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(pixel(x, y)) ? 1 : 0;
        return n;
    }
    void click(const std::string& path) {
        auto* o = world->findObject(path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<Button>()->Click();
    }
};

TEST_F(HighlightSceneTest, ButtonsStartTheGlowAndTheOutline) {
    world->loadScene("scenes/highlight.json");
    auto orange = [](const Pixel& p) { return p.r > 120 && p.r > p.b + 60 && p.g > 40; };
    auto cyan = [](const Pixel& p) { return p.b > 150 && p.g > 150 && p.r < 120; };
    auto* marker = world->findObject("Outlined Marker");
    ASSERT_NE(marker, nullptr);
    for (int i = 0; i < 3; ++i)
        frame();
    // The marker on the Outline layer has its outline from the start; nothing glows yet.
    int haloBefore = count(0, 0, SceneWidth / 2, SceneHeight, orange);
    EXPECT_GT(count(SceneWidth / 2, SceneHeight / 2, SceneWidth, SceneHeight, cyan), 20);
    EXPECT_EQ(count(SceneWidth / 2, 0, SceneWidth, SceneHeight / 2, cyan), 0);

    click("Highlight Canvas/Glow On");
    click("Highlight Canvas/Outline On");
    auto* glow = world->findObject("Specimen")->getComponent<GlowObject>();
    for (int i = 0; i < 400 && glow->enabled(); ++i)
        step();
    frame();
    EXPECT_FALSE(glow->enabled()); // the fade has ended
    EXPECT_GT(glow->Renderers().size(), 50u);
    EXPECT_GT(count(0, 0, SceneWidth / 2, SceneHeight, orange), haloBefore + 200);
    EXPECT_GT(count(SceneWidth / 2, 0, SceneWidth, SceneHeight / 2, orange), 20);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty())
        << ::testing::PrintToString(logTexts(LogLevel::Error));

    // REFIT_WRITE_DOCS_IMAGE=1 refreshes the picture the README shows.
    if (const char* write = std::getenv("REFIT_WRITE_DOCS_IMAGE"); write && *write == '1') {
        Graphics::of(*world).setScreenSize(960, 540);
        for (int i = 0; i < 3; ++i)
            step();
        std::filesystem::create_directories(std::string(REFIT_SOURCE_DIR) + "/docs/images");
        renderer->savePng(std::string(REFIT_SOURCE_DIR) + "/docs/images/highlight.png");
    }

    click("Highlight Canvas/Glow Off");
    click("Highlight Canvas/Outline Off");
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_LE(count(SceneWidth / 2, 0, SceneWidth, SceneHeight / 2, orange), 0);
}

} // namespace refit::test
