#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "explode/SliderBehaviour.h"
#include "info/InformationDisplayer.h"
#include "piecelist/Cell.h"
#include "piecelist/CellManager.h"
#include "platform/input/Input.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/ImageCodec.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace refit::test {
namespace {

// The exhibit scene rendered at 1280 × 720 through every mode a visitor meets. In each, every
// text shown (not empty, fully faded in) is sampled where it is drawn: its background is the
// median luminance of its rectangle (inside the masks that clip it), its glyphs the pixel that
// differs most from that; the two must differ by 4.5:1 at least.
class ExhibitLegibilityTest : public RenderTest {
protected:
    ExhibitLegibilityTest() {
        registerAll();
        world->setProject(SceneFile::loadProject(world->assets()));
        Graphics::of(*world).setScreenSize(ScreenWidth, ScreenHeight);
        Input::of(*world).setScreenSize({ScreenWidth, ScreenHeight});
    }
    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 720;
    static constexpr float Dt = 0.25f;

    void wait(double seconds) {
        for (double t = 0; t < seconds; t += Dt)
            step(Dt);
        frame(Dt);
    }
    Component& component(const std::string& path, const std::string& type) {
        SceneObject* o = world->findObject(path);
        if (!o)
            throw std::runtime_error("no object " + path);
        for (auto& c : o->components())
            if (c->typeName() == type)
                return *c;
        throw std::runtime_error("no " + type + " on " + path);
    }
    void click(const std::string& path) { static_cast<Button&>(component(path, "Button")).Click(); }
    // Writes the frame shown when EXHIBIT_DEBUG_PNG names a folder, to look at by eye.
    void keepPicture(const std::string& name) const {
        if (const char* dir = std::getenv("EXHIBIT_DEBUG_PNG"))
            writePng(std::string(dir) + "/" + name + ".png", pixels.width(), pixels.height(),
                     pixels.pixels().data());
    }
    // The colour most of a rectangle shows and the one that stands out most from it.
    std::pair<Pixel, Pixel> groundAndMark(const UiRect& r) const {
        std::map<std::tuple<int, int, int>, int> counts;
        for (int y = int(std::ceil(r.min.y)); y < int(r.max.y); ++y)
            for (int x = int(std::ceil(r.min.x)); x < int(r.max.x); ++x) {
                Pixel p = at(x, y);
                ++counts[{p.r, p.g, p.b}];
            }
        auto most = std::max_element(counts.begin(), counts.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
        auto pixel = [](const std::tuple<int, int, int>& c) {
            return Pixel{std::get<0>(c), std::get<1>(c), std::get<2>(c), 255};
        };
        Pixel ground = pixel(most->first), mark = ground;
        for (auto& [rgb, n] : counts)
            if (contrast(pixel(rgb), ground) > contrast(mark, ground))
                mark = pixel(rgb);
        return {ground, mark};
    }

    struct Reading {
        std::string path, text;
        double ratio;
    };
    static float groupAlpha(const SceneObject& o) {
        float alpha = 1;
        for (const SceneObject* p = &o; p; p = p->parent())
            if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled()) {
                alpha *= g->alpha;
                if (g->ignoreParentGroups)
                    break;
            }
        return alpha;
    }
    UiRect visibleRect(const SceneObject& o) const {
        UiSystem& ui = UiSystem::of(*world);
        UiRect r = ui.screenRectOf(o);
        for (const SceneObject* p = o.parent(); p; p = p->parent())
            if (auto* m = p->getComponent<RectMask>(); m && m->enabled())
                r = r.intersect(ui.screenRectOf(*p));
        return r.intersect({{0, 0}, {ScreenWidth, ScreenHeight}});
    }
    void collect(const SceneObject& o, std::vector<Reading>& out) const {
        if (!o.activeInHierarchy())
            return;
        if (auto* t = o.getComponent<Text>();
            t && t->isActiveAndEnabled() && t->color().a > 0.99f && groupAlpha(o) > 0.99f &&
            t->text.find_first_not_of(" \n") != std::string::npos) {
            UiRect r = visibleRect(o);
            int x0 = static_cast<int>(std::ceil(r.min.x)),
                y0 = static_cast<int>(std::ceil(r.min.y));
            int x1 = static_cast<int>(r.max.x), y1 = static_cast<int>(r.max.y);
            if (x1 - x0 >= 4 && y1 - y0 >= 4) {
                std::vector<double> l;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        l.push_back(luminance(at(x, y)));
                std::vector<double> sorted = l;
                std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
                double background = sorted[sorted.size() / 2];
                double glyph = *std::max_element(l.begin(), l.end(), [&](double a, double b) {
                    return std::abs(a - background) < std::abs(b - background);
                });
                out.push_back({objectPath(o), t->text, contrast(glyph, background)});
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            collect(*o.children()[i], out);
    }
    // Controls the visitor can see and touch now must be 48 pixels across at least (the screen is
    // taken for 160 dots per inch: a fingertip). Carousel cells are left out: the carousel is
    // dragged as a whole and its cells shrink away from the selected one by design.
    void expectTouchable(const SceneObject& o, const std::string& mode) const {
        if (!o.activeInHierarchy() || o.name().starts_with("Cell Template"))
            return;
        bool control = false;
        for (auto& c : o.components()) {
            std::string type = c->typeName();
            control = control || ((type == "Button" || type == "Toggle" || type == "Slider") &&
                                  c->isActiveAndEnabled());
        }
        if (control && groupAlpha(o) > 0.99f) {
            UiRect r = UiSystem::of(*world).screenRectOf(o);
            EXPECT_GE(std::min(r.size().x, r.size().y), 48.0f) << mode << ": " << objectPath(o);
        }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            expectTouchable(*o.children()[i], mode);
    }
    // Every text of the frame shown now; checks that each reads at 4.5:1 and that the texts
    // the mode is about are among them.
    void expectLegible(const std::string& mode, const std::vector<std::string>& mustShow) {
        std::vector<Reading> readings;
        for (Scene* s : world->allScenes())
            for (auto& root : s->roots())
                collect(*root, readings);
        std::ostringstream all;
        for (const Reading& r : readings) {
            all << "  " << r.path << " \"" << r.text.substr(0, 24) << "\" " << r.ratio << "\n";
            EXPECT_GE(r.ratio, 4.5) << mode << ": " << r.path << " \"" << r.text << "\"";
        }
        for (Scene* s : world->allScenes())
            for (auto& root : s->roots())
                expectTouchable(*root, mode);
        for (const std::string& path : mustShow)
            EXPECT_TRUE(std::any_of(readings.begin(), readings.end(),
                                    [&](const Reading& r) { return r.path == path; }))
                << mode << ": " << path << " is not shown; shown:\n"
                << all.str();
    }
};

TEST_F(ExhibitLegibilityTest,
       EveryTextOfEveryModeReadsAtFourAndAHalfToOneAndEveryControlIsAFingerWide) {
    world->loadScene("scenes/exhibit.json");
    wait(0.5);
    expectLegible("the card not found yet", {"Prompt Canvas/Find Card Prompt/Label"});

    world->findObject("Image Target")
        ->getComponent<TrackedTarget>()
        ->setStatus(TrackingStatus::Tracked);
    wait(1);
    auto& steps =
        static_cast<SliderBehaviour&>(component("UI/SliderPanel/Piece Slider", "SliderBehaviour"));
    steps.Next();
    steps.Next();
    wait(1.5);
    expectLegible("the slide mode",
                  {"UI/SliderPanel/Next Button/Label", "UI/SliderPanel/Select Button/Label",
                   "UI/SliderPanel/Piece Count/Label"});

    click("UI/SliderPanel/Select Button");
    wait(1.5);
    expectLegible("the detail mode",
                  {"UI/Information/Selected Name", "UI/Information/Buttons/Video Button/Label",
                   "UI/Information/Detail Panel/Viewport/Detail Text",
                   "UI/Back To Slide Zone/Label"});

    click("UI/Information/Buttons/Video Button");
    wait(2);
    expectLegible("a clip playing", {"UI/Information/Selected Name"});

    click("UI/Back To Slide Zone");
    wait(1);
    click("UI/SliderPanel/Catalogue Button");
    wait(0.5);
    click("UI/Menu/Specimen Entry");
    wait(1.5);
    expectLegible("the catalogue", {"UI/Catalogue/Name", "UI/Catalogue/Viewport/Text"});
}

// The carousel read at a glance: every cell in view is a finger's size and apart from the others;
// an unselected cell shows a stop mark standing out 3:1 from the rail it sits on, and a key
// piece's cell a coloured marker, 3:1 from the rail too, where plain cells show only neutral
// tones; the selected cell's tile stands out 3:1 from the rail and shows its row number.
TEST_F(ExhibitLegibilityTest, CarouselCellsShowTheirMarksAndTheSelectedCellStandsOut) {
    world->loadScene("scenes/exhibit.json");
    world->findObject("Image Target")
        ->getComponent<TrackedTarget>()
        ->setStatus(TrackingStatus::Tracked);
    wait(0.5);
    // Row 55 has key pieces above (52) and below (58) it in view, and plain ones around.
    static_cast<SliderBehaviour&>(component("UI/SliderPanel/Piece Slider", "SliderBehaviour"))
        .SetValue(55);
    wait(2);
    keepPicture("carousel");

    UiSystem& ui = UiSystem::of(*world);
    const UiRect list = ui.screenRectOf(*world->findObject("UI/Piece List"));
    struct Seen {
        int row;
        bool selected;
        UiRect rect;
        Pixel ground, mark;
    };
    std::vector<Seen> cells;
    for (Cell* cell : world->findComponents<Cell>()) {
        const SceneObject& o = cell->sceneObject();
        UiRect r = ui.screenRectOf(o);
        if (!o.activeInHierarchy() || r.intersect(list) != r)
            continue; // sliding in or out at the ends of the list
        auto [ground, mark] = groundAndMark(r);
        cells.push_back(
            {cell->DataIndex, std::abs(cell->currentPosition() - 0.5f) < 1e-3f, r, ground, mark});
    }
    ASSERT_GE(cells.size(), 7u);
    auto selected = std::find_if(cells.begin(), cells.end(), [](auto& c) { return c.selected; });
    ASSERT_NE(selected, cells.end());
    EXPECT_EQ(selected->row, 55);
    // What an unselected cell mostly shows is the rail it sits on.
    const Pixel rail = (selected == cells.begin() ? cells[1] : cells[0]).ground;
    EXPECT_GE(contrast(selected->ground, rail), 3.0) << "the selected tile is lost on the rail";
    EXPECT_GE(contrast(selected->mark, selected->ground), 4.5) << "no row number on its tile";

    const std::set<int> keyRows = {0, 52, 58, 86, 94, 102};
    auto chroma = [](const Pixel& p) {
        return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
    };
    bool keySeen = false, plainSeen = false;
    for (const Seen& c : cells) {
        SCOPED_TRACE(fmt::format("row {}", c.row));
        EXPECT_GE(std::min(c.rect.size().x, c.rect.size().y), 48.0f);
        for (const Seen& other : cells) {
            if (&other != &c) {
                EXPECT_TRUE(c.rect.intersect(other.rect).empty()) << "overlaps row " << other.row;
            }
        }
        if (c.selected)
            continue;
        EXPECT_GE(contrast(c.mark, rail), 3.0) << "an unselected cell shows nothing";
        Pixel coloured = rail;
        for (int y = int(std::ceil(c.rect.min.y)); y < int(c.rect.max.y); ++y)
            for (int x = int(std::ceil(c.rect.min.x)); x < int(c.rect.max.x); ++x)
                if (chroma(at(x, y)) > chroma(coloured))
                    coloured = at(x, y);
        if (keyRows.count(c.row)) {
            EXPECT_GE(chroma(coloured), 100) << "a key piece's cell shows no coloured marker";
            EXPECT_GE(contrast(coloured, rail), 3.0) << "the marker is lost on the rail";
            keySeen = true;
        } else {
            EXPECT_LT(chroma(coloured), 60) << "a plain piece's cell looks like a key piece's";
            plainSeen = true;
        }
    }
    EXPECT_TRUE(keySeen && plainSeen);
}

// The captions' toggle says its state at a glance and in words, in both languages: on, a filled
// face (3:1 from the panel) and "Captions on"; off, a dark face inside an outline in the on
// colour (3:1 from the face) and "Captions off"; the two faces 3:1 apart.
TEST_F(ExhibitLegibilityTest, TheCaptionToggleShowsItsStateByItsFaceAndItsLabel) {
    struct Case {
        const char* language;
        const char *on, *off;
    };
    const Case cases[] = {{"en", "Captions on", "Captions off"},
                          {"fr", "Sous-titres activés", "Sous-titres désactivés"}};
    const std::string path = "UI/Video Screen/Controls/Captions Toggle";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        world->assets().setLanguage(c.language);
        world->loadScene("scenes/exhibit.json");
        world->findObject("Image Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        wait(0.5);
        static_cast<SliderBehaviour&>(component("UI/SliderPanel/Piece Slider", "SliderBehaviour"))
            .Next();
        wait(1);
        click("UI/SliderPanel/Select Button");
        wait(1.5);
        click("UI/Information/Buttons/Video Button");
        wait(1.5);

        UiSystem& ui = UiSystem::of(*world);
        const UiRect r = ui.screenRectOf(*world->findObject(path));
        const UiRect panel = ui.screenRectOf(*world->findObject("UI/Video Screen"));
        // The panel just below the controls, the face in the toggle's middle (where the label
        // leaves it), the outline one pixel inside the toggle's edge.
        auto [panelColour, unused] =
            groundAndMark({{panel.min.x + 2, r.max.y + 2}, {panel.max.x - 2, r.max.y + 5}});
        auto look = [&] {
            const Pixel face = groundAndMark(r).first;
            const Pixel edge = at(int(r.center().x), int(std::ceil(r.min.y)) + 1);
            return std::pair{face, edge};
        };
        const std::string& label = static_cast<Text&>(component(path + "/Label", "Text")).text;

        auto [onFace, onEdge] = look();
        keepPicture(std::string("captions-on-") + c.language);
        EXPECT_EQ(label, c.on);
        EXPECT_GE(contrast(onFace, panelColour), 3.0) << "the face is not filled while on";

        static_cast<Toggle&>(component(path, "Toggle")).Toggled();
        wait(0.5);
        auto [offFace, offEdge] = look();
        keepPicture(std::string("captions-off-") + c.language);
        EXPECT_EQ(label, c.off);
        EXPECT_GE(contrast(onFace, offFace), 3.0) << "on and off look alike";
        EXPECT_GE(contrast(offEdge, offFace), 3.0) << "no outline while off";
        expectLegible(std::string("captions off, ") + c.language, {path + "/Label"});
    }
}

TEST_F(ExhibitLegibilityTest, EveryTextIsTheVisitorsLanguagesAlsoInsideRecords) {
    struct Case {
        const char* language;
        const char* first; // a button
        const char* year;  // a text inside the catalogue's records
        const char* count; // the slider's count, from a format with placeholders
        const char* core;  // a catalogue entry's title, which its menu entry looks up
    };
    const Case cases[] = {{"en", "First", "Refitted 2026", "0 of 103", "Core"},
                          {"fr", "Premier", "Remonté en 2026", "0 sur 103", "Nucléus"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Project p = world->project();
        p.settings.language = c.language;
        world->setProject(p);
        world->assets().setLanguage(c.language);
        clearLog();
        world->loadScene("scenes/exhibit.json");
        step(Dt);
        for (const std::string& line : logTexts(LogLevel::Warning))
            EXPECT_EQ(line.find("no text for the key"), std::string::npos) << line;
        auto text = [&](const std::string& path) {
            return static_cast<Text&>(component(path, "Text")).text;
        };
        EXPECT_EQ(text("UI/SliderPanel/First Button/Label"), c.first);
        EXPECT_EQ(text("UI/SliderPanel/Piece Count/Label"), c.count);
        auto& catalogue =
            static_cast<InformationDisplayer&>(component("UI/Catalogue", "InformationDisplayer"));
        ASSERT_FALSE(catalogue.informations.empty());
        EXPECT_EQ(catalogue.informations[0].year, c.year);
        click("UI/Menu/Core Entry");
        wait(1);
        EXPECT_EQ(text("UI/Catalogue/Name"), c.core);
        std::vector<std::string> keys;
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            for (auto* t : o.getComponents<Text>())
                if (t->text.starts_with("@string:"))
                    keys.push_back(objectPath(o));
            for (std::size_t i = 0; i < o.childCount(); ++i)
                walk(*o.children()[i]);
        };
        for (Scene* s : world->allScenes())
            for (auto& root : s->roots())
                walk(*root);
        EXPECT_TRUE(keys.empty()) << "unresolved: " << keys.front();
    }
}

} // namespace
} // namespace refit::test
