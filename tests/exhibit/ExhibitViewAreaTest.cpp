// The exhibit scene in the detail mode on a wide, a 4:3 and a portrait screen: the specimen, as
// the main camera projects it, meets no control the visitor can see.

#include "support/TestWorld.h"

#include "RegisterAll.h"
#include "explode/Spliter.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace refit::test {
namespace {

// One screen size in whole pixels, used as the test parameter; the fixture turns it into floats
// wherever a position or rectangle is measured.
struct Screen {
    int width, height;
};

// Runs the exhibit scene on one screen size per instance. The helpers step time, press buttons and
// collect the graphics in sight, while the test itself works out where the specimen lands on the
// screen.
class ExhibitViewAreaTest : public WorldTest, public ::testing::WithParamInterface<Screen> {
protected:
    // The same size goes to Graphics and to Input, so that drawing and pointer input agree on the
    // screen. Both are set before the test loads the scene, so its first frame already has the
    // right size.
    ExhibitViewAreaTest() {
        registerAll();
        world->setProject(SceneFile::loadProject(world->assets()));
        Graphics::of(*world).setScreenSize(GetParam().width, GetParam().height);
        Input::of(*world).setScreenSize(
            {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)});
    }
    // Time passes in whole frames of 0.1 s, so a wait that is no multiple of that is rounded up:
    // 0.5 makes five steps, 0.25 makes three.
    void wait(double seconds) {
        for (double t = 0; t < seconds; t += 0.1)
            step(0.1f);
    }
    // Calls the button's Click directly, without the pointer, so a graphic lying over the button
    // does not stop it. A missing object fails the test, but the ASSERT leaves only this helper.
    void click(const std::string& path) {
        SceneObject* o = world->findObject(path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<Button>()->Click();
    }
    // Every visible graphic of the interface that the visitor can see (not faded out, inside
    // its masks), with what it is.
    void visibleGraphics(const SceneObject& o, std::vector<std::pair<std::string, UiRect>>& out) {
        // An inactive object hides its whole subtree, so the walk stops here. A faded or empty
        // graphic below only leaves itself out, and its children are still visited.
        if (!o.activeInHierarchy())
            return;
        UiSystem& ui = UiSystem::of(*world);
        auto* g = o.getComponent<Graphic>();
        const Vec2 screen{static_cast<float>(GetParam().width),
                          static_cast<float>(GetParam().height)};
        if (g && g->isActiveAndEnabled() && g->color().a > 0.05f && ui.alphaOf(o) > 0.05f) {
            const auto* text = dynamic_cast<const Text*>(g);
            // The rectangle is cut to the screen and then to each enabled mask above the object. A
            // graphic reaching from x = -50 to 100 therefore counts as 0 to 100, and one scrolled
            // out of its mask becomes empty.
            UiRect r = ui.screenRectOf(o).intersect({{0, 0}, screen});
            for (const SceneObject* p = o.parent(); p; p = p->parent())
                if (auto* m = p->getComponent<RectMask>(); m && m->enabled())
                    r = r.intersect(ui.screenRectOf(*p));
            // Whole-screen layers (the fade) are not controls; empty texts draw nothing.
            bool wholeScreen = r.size().x >= screen.x && r.size().y >= screen.y;
            if (!r.empty() && !wholeScreen && (!text || !text->text.empty()))
                out.emplace_back(o.name(), r);
        }
        for (const auto& child : o.children())
            visibleGraphics(*child, out);
    }
};

// Brings the scene into the detail mode step by step, then compares two sets of screen rectangles:
// one around the whole specimen and one for each visible graphic under "UI".
TEST_P(ExhibitViewAreaTest, InTheDetailModeNoVisibleControlCoversTheSpecimen) {
    world->loadScene("scenes/exhibit.json");
    wait(0.5);
    world->findObject("Image Target")
        ->getComponent<TrackedTarget>()
        ->setStatus(TrackingStatus::Tracked);
    wait(2);
    auto* spliter =
        world->findObject("Image Target/Specimen Root/Specimen")->getComponent<Spliter>();
    // Two pieces are moved out first, so the specimen is measured in its spread state, which takes
    // more room than the closed one.
    spliter->SplitNext();
    spliter->SplitNext();
    wait(1.5);
    click("UI/SliderPanel/Select Button");
    wait(1.5);
    // A filled name shows that the selection took effect; without this check the rectangles below
    // could be measured in the wrong mode.
    ASSERT_FALSE(
        world->findObject("UI/Information/Selected Name")->getComponent<Text>()->text.empty());

    // The specimen with its pieces moved out, as the main camera projects it (screen pixels
    // from the top left, as the interface's).
    Camera* camera = Camera::main(*world);
    ASSERT_NE(camera, nullptr);
    const float height = static_cast<float>(GetParam().height);
    const SceneObject* root = world->findObject("Image Target/Specimen Root/Specimen");
    // The search starts at the parent, so the specimen's own root object does not count as a
    // piece, only what hangs below it at any depth.
    auto isPiece = [&](const SceneObject& o) {
        for (const SceneObject* p = o.parent(); p; p = p->parent())
            if (p == root)
                return true;
        return false;
    };
    // Starts inside out, with min above max, so the first projected corner replaces both ends and
    // later corners only widen it.
    UiRect specimen{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    int pieces = 0;
    for (MeshRenderer* r : world->findComponents<MeshRenderer>()) {
        const SceneObject& o = r->sceneObject();
        if (!r->isActiveAndEnabled() || !isPiece(o))
            continue;
        ++pieces;
        const Aabb box = r->worldBounds();
        // The three bits of the number pick min or max on each axis: corner 5 is binary 101, so it
        // takes max x, min y and max z. All eight are needed because under perspective any of them
        // can be the outermost on the screen.
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p{corner & 1 ? box.max().x : box.min().x, corner & 2 ? box.max().y : box.min().y,
                   corner & 4 ? box.max().z : box.min().z};
            Vec3 s = camera->worldToScreenPoint(p);
            // A corner at or behind the camera has no meaningful place on the screen and would
            // spoil the rectangle, so the test ends there.
            ASSERT_GT(s.z, 0) << o.name();
            // The camera counts y from the bottom and the interface from the top: on a screen 720
            // high, a corner at y = 700 becomes 20.
            specimen.min = glm::min(specimen.min, Vec2(s.x, height - s.y));
            specimen.max = glm::max(specimen.max, Vec2(s.x, height - s.y));
        }
    }
    // Guards against passing for nothing: with no pieces found the rectangle would still be inside
    // out, and with no controls the loop below would check nothing.
    ASSERT_GT(pieces, 3);
    std::vector<std::pair<std::string, UiRect>> controls;
    visibleGraphics(*world->findObject("UI"), controls);
    ASSERT_GT(controls.size(), 5u);
    // The comparison is stricter than the picture, since one rectangle encloses all pieces and the
    // gaps between them. EXPECT lets the loop go on, so every control in the way is reported in
    // one run.
    for (const auto& [name, r] : controls)
        EXPECT_TRUE(r.intersect(specimen).empty())
            << name << " [" << r.min.x << ", " << r.min.y << " .. " << r.max.x << ", " << r.max.y
            << "] meets the specimen [" << specimen.min.x << ", " << specimen.min.y << " .. "
            << specimen.max.x << ", " << specimen.max.y << "]";
}

// The name generator gives instances such as "1024x768"; test names may hold only letters, digits
// and underscores, and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Screens, ExhibitViewAreaTest,
                         ::testing::Values(Screen{1280, 720}, Screen{1024, 768}, Screen{720, 1280}),
                         [](const auto& info) {
                             return fmt::format("{}x{}", info.param.width, info.param.height);
                         });

} // namespace
} // namespace refit::test
