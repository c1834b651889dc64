// The title screen as a visitor sees it, rendered headless on tablets (16:9, 4:3, portrait) and
// on high-density phones (landscape and portrait), in both languages: every text stands out from
// what is behind it (WCAG AA, 4.5:1, measured on the picture), every button is a finger's size,
// fully on the screen and clear of the others, and the turning specimen stays clear of them all.

#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/ImageCodec.h"
#include "platform/input/Input.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace refit::test {
namespace {

class AttractImageTest : public RenderTest {
protected:
    AttractImageTest() { registerAll(); }

    void show(int width, int height, float dpi, const char* language) {
        Graphics::of(*world).setScreenSize(width, height);
        Input::of(*world).setScreenSize({width, height});
        UiSystem::of(*world).screenDpi = dpi;
        world->assets().setLanguage(language);
        world->loadScene("scenes/attract.json");
        // From the second load on, the kept fade manager fades the screen in: let it finish.
        for (int i = 0; i < 6; ++i)
            step(0.25f);
        frame();
        if (const char* dbg = std::getenv("ATTRACT_DEBUG_PNG"))
            writePng(fmt::format("{}/{}x{}-{}.png", dbg, width, height, language), pixels.width(),
                     pixels.height(), pixels.pixels().data());
    }
    // The screen rectangle the turning specimen sweeps: every vertex projected at each
    // twelfth of a turn about its axis (the turn it is at is restored). The camera's matrices
    // are taken once per mesh and turn: worldToScreenPoint builds them again for each of the
    // quarter of a million vertices, which took a minute under the sanitizers. Each mesh's
    // first vertex checks that this projection is the camera's.
    UiRect specimenSweep() {
        SceneObject& specimen = *world->findObject("Specimen");
        const Camera& cam = *world->findObject("Main Camera")->getComponent<Camera>();
        const Mat4 viewProjection = cam.projectionMatrix() * cam.viewMatrix();
        const Vec2 size{float(cam.pixelWidth()), float(cam.pixelHeight())};
        const Quat turn = specimen.rotation();
        UiRect swept{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        float worstMismatch = 0;
        for (int step = 0; step < 12; ++step) {
            specimen.setRotation(glm::angleAxis(glm::radians(30.0f * step), Vec3(0, 1, 0)));
            for (MeshFilter* f : specimen.getComponentsInChildren<MeshFilter>()) {
                const Mat4& m = f->sceneObject().localToWorld();
                const Mat4 toClip = viewProjection * m;
                bool first = true;
                for (const Vec3& v : f->mesh->positions) {
                    const Vec4 clip = toClip * Vec4(v, 1);
                    const Vec2 s = (Vec2(clip) / clip.w + 1.0f) * 0.5f * size;
                    if (first) {
                        const Vec3 camera = cam.worldToScreenPoint(Vec3(m * Vec4(v, 1)));
                        worstMismatch = std::max(worstMismatch, glm::distance(s, Vec2(camera)));
                        first = false;
                    }
                    Vec2 p{s.x, float(pixels.height()) - s.y};
                    swept.min = glm::min(swept.min, p);
                    swept.max = glm::max(swept.max, p);
                }
            }
        }
        specimen.setRotation(turn);
        EXPECT_LT(worstMismatch, 0.05f) << "the sweep projects otherwise than the camera";
        return swept;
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
        float dpi; // 0: the headless tablet's
        const char* language;
    };
    const Case cases[] = {
        {1280, 720, 0, "en"},    {720, 1280, 0, "fr"},    {1024, 768, 0, "fr"},
        {2340, 1080, 400, "fr"}, {1920, 1080, 400, "en"}, {1080, 2340, 400, "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{} at {} dpi, {}", c.width, c.height, c.dpi, c.language));
        show(c.width, c.height, c.dpi, c.language);
        const UiRect specimen = specimenSweep();
        ASSERT_GT(specimen.size().x, 0.1f * c.width) << "the specimen is lost or a speck";
        EXPECT_EQ(specimen.intersect({{0, 0}, {float(c.width), float(c.height)}}), specimen)
            << "the specimen goes off the screen";
        int texts = 0;
        for (Text* t : world->findComponents<Text>()) {
            SCOPED_TRACE(t->sceneObject().name() + ": " + t->text);
            EXPECT_FALSE(t->text.starts_with("attract.")) << "a key, not a text";
            auto [background, ink] = backgroundAndInk(screenRect(t->sceneObject()));
            EXPECT_GE(contrast(ink, background), 4.5)
                << fmt::format("ink ({}, {}, {}) on ({}, {}, {})", ink.r, ink.g, ink.b,
                               background.r, background.g, background.b);
            EXPECT_TRUE(screenRect(t->sceneObject()).intersect(specimen).empty())
                << "the text's box covers the specimen";
            ++texts;
        }
        EXPECT_EQ(texts, 7);

        std::vector<std::pair<std::string, UiRect>> buttons;
        for (Button* b : world->findComponents<Button>())
            buttons.emplace_back(b->sceneObject().name(),
                                 b->sceneObject().getComponent<RectTransform>()->screenRect());
        ASSERT_EQ(buttons.size(), 3u);
        UiRect screen{{0, 0}, {float(c.width), float(c.height)}};
        // A finger's 48 pixels at 160 dpi, in this screen's pixels.
        const float finger = 48 * world->findObject("Title Canvas")
                                      ->getComponent<CanvasScaler>()
                                      ->scaleFactor(screen.size(), c.dpi);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            auto& [name, r] = buttons[i];
            EXPECT_GE(r.size().x, finger) << name;
            EXPECT_GE(r.size().y, finger) << name;
            EXPECT_EQ(r.intersect(screen), r) << name << " goes off the screen";
            EXPECT_TRUE(r.intersect(specimen).empty()) << name << " covers the specimen";
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_TRUE(r.intersect(buttons[j].second).empty())
                    << name << " overlaps " << buttons[j].first;
        }
    }
}

} // namespace
} // namespace refit::test
