// The demo project's welcome scene rendered headless, the card found, in landscape and portrait:
// each text shown and each button has its own place on the screen, clear of the others, and
// every text reads at 4.5:1 on what is behind it.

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

// Renders one scene in two orientations and collects the places of its free-standing texts and its
// active buttons. The target's status can be set only once the scene holding it is loaded, and the
// pixels are read only after the steps and the final frame. Text contrast comes from the picture,
// while positions and sizes come from the UI system's rectangles.
class DemoWelcomeImageTest : public RenderTest {
protected:
    DemoWelcomeImageTest() { registerAll(); }
};

TEST_F(DemoWelcomeImageTest, TextsAndButtonsEachHaveTheirOwnPlaceAndRead) {
    struct Case {
        int width, height;
    };
    // Both sizes run in the same world, so the portrait pass loads the scene again after the
    // landscape one and has to mark the new target as tracked itself.
    for (const Case& c : {Case{1280, 720}, Case{720, 1280}}) {
        SCOPED_TRACE(fmt::format("{}x{}", c.width, c.height));
        Graphics::of(*world).setScreenSize(c.width, c.height);
        Input::of(*world).setScreenSize({c.width, c.height});
        world->loadScene("demo/scenes/welcome.json");
        world->findObject("Image Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        // Six steps of 0.25 s give the scene 1.5 s to respond to the tracked target before it is
        // drawn.
        for (int i = 0; i < 6; ++i)
            step(0.25f);
        frame();

        UiSystem& ui = UiSystem::of(*world);
        const UiRect screen{{0, 0}, {float(c.width), float(c.height)}};
        std::vector<std::pair<std::string, UiRect>> placed;
        for (Text* t : world->findComponents<Text>()) {
            const SceneObject& o = t->sceneObject();
            // A button's label shares its button's place.
            if (!t->isActiveAndEnabled() || (o.parent() && o.parent()->getComponent<Button>()))
                continue;
            // Labels have been skipped by now, so neither their contrast nor their place is taken
            // here.
            UiRect r = ui.screenRectOf(o).intersect(screen);
            std::vector<double> l;
            for (int y = int(r.min.y); y < int(r.max.y); ++y)
                for (int x = int(r.min.x); x < int(r.max.x); ++x)
                    l.push_back(luminance(at(x, y)));
            ASSERT_FALSE(l.empty()) << o.name();
            std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
            const double ground = l[l.size() / 2];
            // The single pixel farthest from the median counts as ink. Thin glyphs have many
            // blended edge pixels, and an average over them would understate the contrast of the
            // stroke's core.
            const double ink = *std::max_element(l.begin(), l.end(), [&](double a, double b) {
                return std::abs(a - ground) < std::abs(b - ground);
            });
            EXPECT_GE(contrast(ink, ground), 4.5) << o.name();
            placed.emplace_back(o.name(), r);
        }
        EXPECT_EQ(placed.size(), 2u) << "the prompt and the welcome text";
        for (Button* b : world->findComponents<Button>())
            if (b->isActiveAndEnabled()) {
                UiRect r = ui.screenRectOf(b->sceneObject());
                EXPECT_EQ(r.intersect(screen), r) << b->sceneObject().name() << " off the screen";
                // The smaller side is compared, so a wide but flat button of 200 by 40 pixels
                // fails.
                EXPECT_GE(std::min(r.size().x, r.size().y), 48.0f) << b->sceneObject().name();
                placed.emplace_back(b->sceneObject().name(), r);
            }
        // Starting j after i compares each pair once and keeps an entry from being tested against
        // itself.
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_TRUE(placed[i].second.intersect(placed[j].second).empty())
                    << placed[i].first << " overlaps " << placed[j].first;
    }
}

} // namespace
} // namespace refit::test
