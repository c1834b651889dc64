// The demo project's scenes rendered headless, the card found, in landscape and portrait: each
// text shown and each button has its own place on the screen, clear of the others, every button
// is a finger's size and every text reads at 4.5:1 on what is behind it.

#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace refit::test {
namespace {

// Puts each scene and screen size through one world: the sizes are set before the scene loads, the
// target is marked tracked after it, and only then are frames stepped and the picture drawn. Texts
// are judged on the drawn pixels, buttons on their layout rectangles. Both kinds end up in one
// list, which is compared pair by pair for overlaps.
class DemoScenesImageTest : public RenderTest {
protected:
    DemoScenesImageTest() { registerAll(); }
};

TEST_F(DemoScenesImageTest, TextsAndButtonsEachHaveTheirOwnPlaceAndRead) {
    struct Case {
        const char* scene;
        int width, height;
        std::size_t texts; // besides the buttons' labels
    };
    // The gallery's 0 means that each active text there is a button's label. Labels still go
    // through the contrast check but are not counted in the list of places.
    const Case cases[] = {{"welcome", 1280, 720, 2},
                          {"welcome", 720, 1280, 2},
                          {"gallery", 1280, 720, 0},
                          {"gallery", 720, 1280, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}x{}", c.scene, c.width, c.height));
        Graphics::of(*world).setScreenSize(c.width, c.height);
        Input::of(*world).setScreenSize({c.width, c.height});
        world->loadScene(fmt::format("demo/scenes/{}.json", c.scene));
        world->findObject("Image Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        for (int i = 0; i < 6; ++i)
            step(0.25f);
        frame();

        UiSystem& ui = UiSystem::of(*world);
        const UiRect screen{{0, 0}, {float(c.width), float(c.height)}};
        std::vector<std::pair<std::string, UiRect>> placed;
        std::size_t buttons = 0;
        for (Text* t : world->findComponents<Text>()) {
            const SceneObject& o = t->sceneObject();
            if (!t->isActiveAndEnabled())
                continue;
            // Clipping keeps the pixel reads inside the picture. A text wholly off the screen
            // leaves no pixels, and the assertion below stops the test before the median is taken
            // of nothing.
            UiRect r = ui.screenRectOf(o).intersect(screen);
            std::vector<double> l;
            for (int y = int(r.min.y); y < int(r.max.y); ++y)
                for (int x = int(r.min.x); x < int(r.max.x); ++x)
                    l.push_back(luminance(at(x, y)));
            ASSERT_FALSE(l.empty()) << o.name();
            // The median stands for the background, which holds as long as glyphs cover less than
            // half of the box. With luminances 0.9, 0.9, 0.9, 0.1, 0.1 the middle one is 0.9 and
            // the farthest from it is 0.1, so light and dark lettering are both found. WCAG's
            // ratio is then 0.95 / 0.15, about 6.3.
            std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
            const double ground = l[l.size() / 2];
            const double ink = *std::max_element(l.begin(), l.end(), [&](double a, double b) {
                return std::abs(a - ground) < std::abs(b - ground);
            });
            EXPECT_GE(contrast(ink, ground), 4.5) << o.name();
            // A button's label shares its button's place.
            if (!o.parent() || !o.parent()->getComponent<Button>())
                placed.emplace_back(o.name(), r);
        }
        EXPECT_EQ(placed.size(), c.texts);
        for (Button* b : world->findComponents<Button>())
            if (b->isActiveAndEnabled()) {
                // Left unclipped, unlike the texts, so that a part beyond the edge makes the
                // intersection differ from the rectangle.
                UiRect r = ui.screenRectOf(b->sceneObject());
                EXPECT_EQ(r.intersect(screen), r) << b->sceneObject().name() << " off the screen";
                EXPECT_GE(std::min(r.size().x, r.size().y), 48.0f) << b->sceneObject().name();
                placed.emplace_back(b->sceneObject().name(), r);
                ++buttons;
            }
        EXPECT_EQ(buttons, 2u);
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_TRUE(placed[i].second.intersect(placed[j].second).empty())
                    << placed[i].first << " overlaps " << placed[j].first;
    }
}

} // namespace
} // namespace refit::test
