// The title screen as a visitor sees it, rendered headless in landscape and portrait and in
// both languages: every text stands out from what is behind it (WCAG AA, 4.5:1, measured on
// the picture), and every button is a finger's size, fully on the screen and clear of the others.

#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/ImageCodec.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/RectTransform.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace refit::test {
namespace {

class AttractImageTest : public RenderTest {
protected:
    AttractImageTest() { registerAll(); }

    void show(int width, int height, const char* language) {
        Graphics::of(*world).setScreenSize(width, height);
        Input::of(*world).setScreenSize({width, height});
        world->assets().setLanguage(language);
        world->loadScene("scenes/attract.json");
        // From the second load on, the kept fade manager fades the screen in: let it finish.
        for (int i = 0; i < 40; ++i)
            step(1.0f / 30);
        frame();
        if (const char* dbg = std::getenv("ATTRACT_DEBUG_PNG"))
            writePng(fmt::format("{}/{}x{}-{}.png", dbg, width, height, language), pixels.width(),
                     pixels.height(), pixels.pixels().data());
    }
    // The screen rectangle of a UI object, clipped to the picture.
    UiRect screenRect(SceneObject& o) const {
        UiRect r = o.getComponent<RectTransform>()->screenRect();
        return r.intersect({{0, 0}, {float(pixels.width()), float(pixels.height())}});
    }
    // The colour most of the rectangle shows (the background of a text) and the pixel that
    // stands out most from it (the core of a glyph).
    std::pair<Pixel, Pixel> backgroundAndInk(const UiRect& r) const {
        std::map<std::tuple<int, int, int>, int> counts;
        for (int y = int(r.min.y); y < int(r.max.y); ++y)
            for (int x = int(r.min.x); x < int(r.max.x); ++x) {
                Pixel p = at(x, y);
                ++counts[{p.r, p.g, p.b}];
            }
        auto most = std::max_element(counts.begin(), counts.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
        Pixel background{std::get<0>(most->first), std::get<1>(most->first),
                         std::get<2>(most->first), 255};
        Pixel ink = background;
        for (auto& [rgb, n] : counts) {
            Pixel p{std::get<0>(rgb), std::get<1>(rgb), std::get<2>(rgb), 255};
            if (contrast(p, background) > contrast(ink, background))
                ink = p;
        }
        return {background, ink};
    }
};

TEST_F(AttractImageTest, TextsAreLegibleAndButtonsAreLargeOnScreenAndApart) {
    struct Case {
        int width, height;
        const char* language;
    };
    for (const Case& c : {Case{1280, 720, "en"}, Case{720, 1280, "fr"}}) {
        SCOPED_TRACE(fmt::format("{}x{} {}", c.width, c.height, c.language));
        show(c.width, c.height, c.language);
        int texts = 0;
        for (Text* t : world->findComponents<Text>()) {
            SCOPED_TRACE(t->sceneObject().name() + ": " + t->text);
            EXPECT_FALSE(t->text.starts_with("attract.")) << "a key, not a text";
            auto [background, ink] = backgroundAndInk(screenRect(t->sceneObject()));
            EXPECT_GE(contrast(ink, background), 4.5)
                << fmt::format("ink ({}, {}, {}) on ({}, {}, {})", ink.r, ink.g, ink.b,
                               background.r, background.g, background.b);
            ++texts;
        }
        EXPECT_EQ(texts, 7);

        std::vector<std::pair<std::string, UiRect>> buttons;
        for (Button* b : world->findComponents<Button>())
            buttons.emplace_back(b->sceneObject().name(),
                                 b->sceneObject().getComponent<RectTransform>()->screenRect());
        ASSERT_EQ(buttons.size(), 3u);
        UiRect screen{{0, 0}, {float(c.width), float(c.height)}};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            auto& [name, r] = buttons[i];
            // The headless screen counts as a 160 dpi tablet: 48 pixels are 48 at 160 dpi.
            EXPECT_GE(r.size().x, 48) << name;
            EXPECT_GE(r.size().y, 48) << name;
            EXPECT_EQ(r.intersect(screen), r) << name << " goes off the screen";
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_TRUE(r.intersect(buttons[j].second).empty())
                    << name << " overlaps " << buttons[j].first;
        }
    }
}

} // namespace
} // namespace refit::test
