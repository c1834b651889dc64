/*
 * Drives the floor scene through its states (card not found, card found, model placed, card lost)
 * and checks what a visitor would see. start() loads the scene for one screen size and language;
 * findCard() and place() then move the state on, and each of the three ends in wait() so the scene
 * settles before it is judged. Text contrast is judged on rendered pixels, buttons and the view on
 * interface rectangles, and the model on its world box.
 */
#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/ar/ground/PlaneFinder.h"
#include "platform/assets/AssetStore.h"
#include "platform/input/Input.h"
#include "platform/runner/ScriptPoint.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace refit::test {
namespace {

struct Screen {
    int width, height;
};

// The floor scene of the project, rendered on a screen of the given size, in the emulation (its
// own floor at the floor card, the hologram at the emulation's scale).
class FloorSceneTest : public RenderTest {
protected:
    FloorSceneTest() {
        registerAll();
        // The project has to be set before start(), which copies it and changes only the language.
        world->setProject(SceneFile::loadProject(world->assets()));
    }
    void start(Screen s, const std::string& language = "en") {
        screen = s;
        Graphics::of(*world).setScreenSize(s.width, s.height);
        Input::of(*world).setScreenSize(
            {static_cast<float>(s.width), static_cast<float>(s.height)});
        // The language goes into both the project settings and the asset store, and before the
        // scene is loaded, so that the load already sees it.
        Project p = world->project();
        p.settings.language = language;
        world->setProject(p);
        world->assets().setLanguage(language);
        world->loadScene("scenes/floor.json");
        wait(1); // past the fade-in
    }
    // Steps in quarter seconds, then runs one frame more: wait(0.5) is two steps and a frame, 0.75
    // s in all.
    void wait(double seconds) {
        for (double t = 0; t < seconds; t += 0.25)
            step(0.25f);
        frame(0.25f);
    }
    void findCard() {
        world->findObject("Floor Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        wait(0.5);
    }
    // Calls the hit test directly at the screen's centre, without any pointer input. A failed
    // ASSERT leaves only this helper, so the calling test goes on.
    void place() {
        auto* finder = world->findObject("Plane Finder")->getComponent<PlaneFinder>();
        ASSERT_TRUE(finder->PerformHitTest({screen.width / 2.0f, screen.height / 2.0f}));
        wait(0.5);
    }
    // Throws with the path in the message, so a renamed object fails the test by name instead of
    // through a null pointer.
    SceneObject& object(const std::string& path) {
        SceneObject* o = world->findObject(path);
        if (!o)
            throw std::runtime_error("no object " + path);
        return *o;
    }

    // Every text shown must read at 4.5:1 against what is behind it (the median of its
    // rectangle, against the pixel that differs most from it), every button must be a finger
    // (48 px at 160 dpi) across, and the texts the state is about must be among those shown.
    void expectLegible(const std::string& state, const std::vector<std::string>& mustShow) {
        std::vector<std::string> shown;
        // An inactive object ends the walk for its whole subtree, so texts in a hidden panel are
        // neither measured nor counted as shown.
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            if (!o.activeInHierarchy())
                return;
            // Clipped to the screen because there are no pixels to read beyond it. A button partly
            // outside is therefore measured by its visible part alone.
            UiRect r = UiSystem::of(*world).screenRectOf(o).intersect(
                {{0, 0}, {static_cast<float>(screen.width), static_cast<float>(screen.height)}});
            if (auto* t = o.getComponent<Text>();
                t && t->isActiveAndEnabled() && !t->text.empty()) {
                shown.push_back(objectPath(o));
                std::vector<double> l;
                // Only pixels wholly inside the rectangle are read: from 10.3 to 20.7 that is 11
                // to 19, which keeps blended edges out.
                for (int y = static_cast<int>(std::ceil(r.min.y)); y < static_cast<int>(r.max.y);
                     ++y)
                    for (int x = static_cast<int>(std::ceil(r.min.x));
                         x < static_cast<int>(r.max.x); ++x)
                        l.push_back(luminance(at(x, y)));
                // Also protects the median and the maximum below, which need at least one pixel.
                // On failure only this object's walk ends; its siblings are still checked.
                ASSERT_FALSE(l.empty()) << state << ": " << objectPath(o) << " is off the screen";
                std::vector<double> sorted = l;
                // A partial sort is enough to put the median in the middle. It stands for the
                // background as long as the glyphs cover less than half of the rectangle.
                std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
                double back = sorted[sorted.size() / 2];
                // Distance from the background, not brightness, picks the glyph pixel, so light
                // text on dark and dark on light both work: with a background of 0.2, 0.9 wins
                // over 0.05.
                double glyph = *std::max_element(l.begin(), l.end(), [&](double a, double b) {
                    return std::abs(a - back) < std::abs(b - back);
                });
                EXPECT_GE(contrast(glyph, back), 4.5)
                    << state << ": " << objectPath(o) << " \"" << t->text << "\"";
            }
            if (o.getComponent<Button>()) {
                // The smaller side decides: a button of 300 by 40 fails.
                EXPECT_GE(std::min(r.size().x, r.size().y), 48.0f)
                    << state << ": " << objectPath(o);
            }
            for (std::size_t i = 0; i < o.childCount(); ++i)
                walk(*o.children()[i]);
        };
        for (Scene* s : world->allScenes())
            for (auto& root : s->roots())
                walk(*root);
        // Paths are compared as objectPath() spells them. A text that is empty, disabled or
        // inactive counts as not shown.
        for (const std::string& path : mustShow)
            EXPECT_NE(std::find(shown.begin(), shown.end(), path), shown.end())
                << state << ": " << path << " is not shown";
    }
    // False means the object exists but is inactive; a missing one throws in object().
    bool shown(const std::string& path) { return object(path).activeInHierarchy(); }

    // The specimen's world box, from its renderers.
    Aabb specimenBounds(const std::string& hologram) {
        // The box starts inside out, so the first renderer sets both corners. With no active
        // renderer the extents stay negative and the size check fails.
        Vec3 lo(1e9f), hi(-1e9f);
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            if (auto* r = o.getComponent<MeshRenderer>(); r && r->isActiveAndEnabled()) {
                Aabb b = r->worldBounds();
                lo = glm::min(lo, b.center - b.extents);
                hi = glm::max(hi, b.center + b.extents);
            }
            for (std::size_t i = 0; i < o.childCount(); ++i)
                walk(*o.children()[i]);
        };
        walk(object(hologram + "/Specimen"));
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }

    // Written by start() and read by place() and expectLegible(), so start() has to come first.
    Screen screen{1280, 720};
};

// The order matters: tests take landscape as screens[0] and portrait as screens[1].
const Screen screens[] = {{1280, 720}, {720, 1280}};

TEST_F(FloorSceneTest, EveryStateReadsAtFourAndAHalfToOneAndEveryButtonIsAFingerWide) {
    for (Screen s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        start(s);
        expectLegible("the card not found yet",
                      {"Prompt Canvas/Find Card Prompt/Label", "Ground Plane UI/Place Hint/Label",
                       "Ground Plane UI/Reset Button/Label"});
        findCard();
        EXPECT_FALSE(shown("Prompt Canvas/Find Card Prompt"));
        expectLegible("the preview", {"Ground Plane UI/Stage A Button/Label",
                                      "Ground Plane UI/Stage B Button/Label"});
        place();
        EXPECT_FALSE(shown("Ground Plane UI/Place Hint"));
        expectLegible("the model placed", {"Ground Plane UI/Slide Hint/Label"});
        // The model stays placed while the card loses its pose, and the prompt to find the card
        // has to come back.
        world->findObject("Floor Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::NoPose);
        wait(0.25);
        expectLegible("the card lost again", {"Prompt Canvas/Find Card Prompt/Label"});
    }
}

// The model must be seen whole over the 0.6 m floor card, neither a speck on it nor overflowing
// it, standing on the floor, in the preview and once placed.
TEST_F(FloorSceneTest, TheModelStandsOverTheFloorCardAtASensibleSize) {
    start(screens[0]);
    findCard();
    struct State {
        const char* name;
        const char* hologram;
    };
    // The preview has to be measured first: once placed, the model is looked up under the stage's
    // anchor instead.
    for (State st : {State{"preview", "Hologram"}, State{"placed", "Anchor Stage A/Hologram"}}) {
        SCOPED_TRACE(st.name);
        if (std::string(st.name) == "placed")
            place();
        Aabb b = specimenBounds(st.hologram);
        // Extents are half sizes: 0.15 and 0.1 give 0.3 across, within the limits.
        float across = 2 * std::max(b.extents.x, b.extents.z);
        EXPECT_GT(across, 0.2f);
        EXPECT_LT(across, 0.5f);
        EXPECT_GT(b.center.y - b.extents.y, 0.0f) << "sunk into the floor";
        EXPECT_LT(b.center.y - b.extents.y, 0.06f) << "floating above its plinth";
        Vec3 card = object("Floor Target").position();
        // Height is left out: only the distance along the floor counts, and 0.3 m is half the
        // card's width.
        EXPECT_LT(glm::length(Vec2(b.center.x - card.x, b.center.z - card.z)), 0.3f);
    }
}

// In portrait the whole-screen view would crop the picture at the sides: the view is framed,
// with the picture's shape, into the room the two rows leave; in landscape it keeps the whole
// screen. Either way a tap at the view's centre places the model there, seen whole in the view.
TEST_F(FloorSceneTest, PortraitFramesTheViewAndATapAtItsCentrePlacesTheModelInIt) {
    struct Case {
        Screen screen;
        bool framed;
    };
    for (Case c : {Case{screens[0], false}, Case{screens[1], true}}) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        start(c.screen);
        findCard();
        PointerFrames frames = pointerFramesOf(*world);
        ASSERT_TRUE(frames.view);
        UiRect view = *frames.view;
        if (c.framed) {
            EXPECT_FLOAT_EQ(view.size().x, static_cast<float>(c.screen.width));
            // On a screen 720 wide this makes the view about 405 high.
            EXPECT_NEAR(view.size().x / view.size().y, 16.0f / 9.0f, 0.01f);
            for (const char* row : {"Ground Plane UI/Back Button", "Ground Plane UI/Place Hint"})
                EXPECT_TRUE(UiSystem::of(*world).screenRectOf(object(row)).intersect(view).empty())
                    << row << " covers the view";
        } else {
            EXPECT_EQ(view, frames.screen);
        }

        Input& input = Input::of(*world);
        // A real tap through the input, unlike place(). The step between press and release puts
        // them in different frames.
        input.pointerMove(view.center());
        input.pointerDown(view.center());
        step(0.25f);
        input.pointerUp(view.center());
        wait(0.5);
        ASSERT_TRUE(world->findObject("Anchor Stage A/Hologram")) << "not placed";
        Aabb b = specimenBounds("Anchor Stage A/Hologram");
        const Camera& camera = *Camera::main(*world);
        // The three bits of the counter choose the signs, so corner 5 is +x, -y, +z.
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 sign{corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1};
            Vec3 s = camera.worldToScreenPoint(b.center + sign * b.extents);
            // Screen points count y from the bottom and the view's rectangle from the top: on a
            // height of 1280, 1000 becomes 280.
            Vec2 p{s.x, static_cast<float>(c.screen.height) - s.y};
            EXPECT_TRUE(view.contains(p)) << "corner " << corner << " at " << p.x << ", " << p.y;
        }
    }
}

TEST_F(FloorSceneTest, EveryTextIsInTheVisitorsLanguage) {
    struct Case {
        const char* language;
        const char* prompt;
        const char* stage;
    };
    const Case cases[] = {{"en", "Point the camera at the floor card", "Stage A"},
                          {"fr", "Pointez la caméra vers la carte au sol", "Emplacement A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Cleared for each language, so that a warning is reported under the language that caused
        // it.
        clearLog();
        start(screens[0], c.language);
        auto text = [&](const std::string& path) {
            return object(path).getComponent<Text>()->text;
        };
        EXPECT_EQ(text("Prompt Canvas/Find Card Prompt/Label"), c.prompt);
        EXPECT_EQ(text("Ground Plane UI/Stage A Button/Label"), c.stage);
        for (const std::string& line : logTexts(LogLevel::Warning))
            EXPECT_EQ(line.find("no text for the key"), std::string::npos) << line;
        // Unlike the walk in expectLegible(), this one also enters inactive objects, so a key left
        // unresolved in a hidden panel is found as well.
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            for (auto* t : o.getComponents<Text>())
                EXPECT_FALSE(t->text.starts_with("@string:")) << objectPath(o);
            for (std::size_t i = 0; i < o.childCount(); ++i)
                walk(*o.children()[i]);
        };
        for (Scene* s : world->allScenes())
            for (auto& root : s->roots())
                walk(*root);
    }
}

} // namespace
} // namespace refit::test
