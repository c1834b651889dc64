// Every mode a visit passes through (the pieces, the detail with its text and the whole model,
// the clip, the catalogue, the cutaway, the preview, the floor), on the tablets and phones the
// exhibit is shown on, in both languages: every control the visitor sees lies wholly on the
// screen, is a fingertip wide and takes a tap at its centre; no label breaks inside a word or
// runs out of its box; nothing lies over a text and no text lies on another text or on a control
// it is not part of.

#include "exhibit/ExhibitScreen.h"

#include "explode/Spliter.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/toolkit/ContentSizeFitter.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/Scrollbar.h"
#include "platform/ui/toolkit/TextLayout.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace refit::test {
namespace {

class ExhibitModesLayoutTest : public ExhibitScreenTest {
protected:
    // Scroll bars of scroll views: the text itself is dragged, the bar only shows where one is.
    std::set<const SceneObject*> scrollViewBars() {
        std::set<const SceneObject*> bars;
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            if (auto* view = o.getComponent<ScrollRect>())
                for (Scrollbar* bar :
                     {view->verticalScrollbar.get(), view->horizontalScrollbar.get()})
                    if (bar)
                        bars.insert(&bar->sceneObject());
            for (const auto& child : o.children())
                walk(*child);
        };
        for (const auto& s : world->scenes())
            for (const auto& root : s->roots())
                walk(*root);
        return bars;
    }
    // The rectangle a text's glyphs cover on the screen, inside its masks.
    UiRect inkRect(const Text& text) {
        UiSystem& ui = UiSystem::of(*world);
        const SceneObject& o = text.sceneObject();
        const Vec2 box = o.getComponent<RectTransform>()->rect().size();
        const TextLayout* layout = ui.textLayout(text, box);
        const UiRect screenBox = ui.screenRectOf(o);
        if (!layout || layout->glyphs.empty() || box.x <= 0)
            return {};
        const float scale = screenBox.size().x / box.x;
        UiRect ink{screenBox.min + scale * layout->glyphs.front().min,
                   screenBox.min + scale * layout->glyphs.front().max};
        for (const auto& g : layout->glyphs) {
            ink.min = glm::min(ink.min, screenBox.min + scale * g.min);
            ink.max = glm::max(ink.max, screenBox.min + scale * g.max);
        }
        return ink.intersect(maskedRect(o));
    }

    // Checks what shows now; `mark` is an element shown in that mode (so the mode was reached).
    void expectModeLaidOut(const std::string& mark) {
        UiSystem& ui = UiSystem::of(*world);
        const UiRect whole{{0, 0}, screen_};
        std::vector<std::pair<std::string, UiRect>> shown;
        for (const auto& s : world->scenes())
            for (const auto& root : s->roots())
                visibleGraphics(*root, shown);
        ASSERT_FALSE(shown.empty()) << "nothing shows";
        // A graphic wholly under an opaque one drawn later shows nothing (the preview's Close
        // takes the place of Select).
        std::vector<std::pair<std::string, UiRect>> seen;
        for (size_t i = 0; i < shown.size(); ++i) {
            bool covered = false;
            for (size_t j = i + 1; j < shown.size() && !covered; ++j) {
                SceneObject& over = object(shown[j].first);
                auto* g = over.getComponent<Graphic>();
                covered = !inside(over, object(shown[i].first)) && g->color().a > 0.9f &&
                          ui.alphaOf(over) > 0.99f && !over.getComponent<Text>() &&
                          shown[j].second.intersect(shown[i].second) == shown[i].second;
            }
            if (!covered)
                seen.push_back(shown[i]);
        }
        shown = std::move(seen);
        ASSERT_TRUE(object(mark).activeInHierarchy() && ui.alphaOf(object(mark)) > 0.99f)
            << mark << " does not show: the mode was not reached";
        const auto bars = scrollViewBars();
        // A fingertip on the canvas of this scene (the floor's is not the exhibit's).
        float fingertip = 0;
        for (const auto& s : world->scenes())
            for (const auto& root : s->roots())
                if (auto* scaler = root->getComponent<CanvasScaler>(); scaler && fingertip == 0)
                    fingertip = 48 * scaler->scaleFactor(screen_, GetParam().dpi);
        ASSERT_GT(fingertip, 0) << "no canvas scaler";

        // Controls, also those wholly off the screen, which the list above leaves out.
        std::vector<SceneObject*> controls;
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            if (!o.activeInHierarchy())
                return;
            auto* control = o.getComponent<Selectable>();
            auto* g = o.getComponent<Graphic>();
            if (control && control->interactable && !bars.count(&o) && g &&
                g->isActiveAndEnabled() && g->color().a > 0.05f && ui.alphaOf(o) > 0.05f &&
                !maskedRect(o).empty())
                controls.push_back(&o);
            for (const auto& child : o.children())
                walk(*child);
        };
        for (const auto& s : world->scenes())
            for (const auto& root : s->roots())
                walk(*root);
        for (SceneObject* o : controls) {
            const std::string path = objectPath(*o);
            const bool hidden = std::none_of(shown.begin(), shown.end(),
                                             [&](const auto& e) { return e.first == path; });
            if (hidden && !visibleRect(*o).empty())
                continue; // under an opaque control drawn over it
            SCOPED_TRACE(path);
            const UiRect masked = maskedRect(*o);
            EXPECT_EQ(masked.intersect(whole), masked)
                << showRect(masked) << " runs off the screen";
            const UiRect full = ui.screenRectOf(*o);
            EXPECT_GE(std::min(full.size().x, full.size().y), fingertip - 0.5f) << showRect(full);
            // Nothing lies over it: a tap at its centre lands on it or, where its group takes
            // no taps in this mode, on nothing.
            if (SceneObject* hit = ui.raycast(visibleRect(*o).center()); hit && !hidden) {
                EXPECT_TRUE(inside(*hit, *o)) << "a tap lands on " << objectPath(*hit);
            }
        }

        for (size_t i = 0; i < shown.size(); ++i) {
            SceneObject& o = object(shown[i].first);
            auto* text = o.getComponent<Text>();
            if (!text)
                continue;
            SCOPED_TRACE(shown[i].first + " \"" + text->text + "\"");
            const Vec2 box = o.getComponent<RectTransform>()->rect().size();
            const TextLayout* layout = ui.textLayout(*text, box);
            Font* font = ui.fontFor(*text);
            ASSERT_TRUE(layout && font);
            // A word wider than its box is broken inside it.
            std::istringstream words(text->text);
            for (std::string word; words >> word;) {
                const float w =
                    TextLayout::build(*font, word, text->fontSize, box, text->alignment, false)
                        .size.x;
                EXPECT_LE(w, box.x + 0.5f)
                    << "\"" << word << "\" is broken in a box " << box.x << " wide";
            }
            const bool scrolls = o.getComponent<ContentSizeFitter>() != nullptr;
            if (!scrolls) {
                EXPECT_LE(layout->size.y, box.y + 0.5f)
                    << layout->lineCount << " lines run out of a box " << box.y << " high";
            }
            const UiRect ink = inkRect(*text);
            EXPECT_EQ(ink.intersect(whole), ink) << "the text " << showRect(ink) << " runs off";
            for (size_t j = 0; j < shown.size(); ++j) {
                if (j == i)
                    continue;
                SceneObject& other = object(shown[j].first);
                if (inside(o, other) || inside(other, o) || shown[j].second.intersect(ink).empty())
                    continue;
                if (j > i) {
                    ADD_FAILURE() << shown[j].first << " " << showRect(shown[j].second)
                                  << " lies over the text " << showRect(ink);
                    continue;
                }
                // Drawn before: a background is fine; another text, or a control the text is no
                // part of (one whose parent does not hold the text), is not.
                const bool isText = other.getComponent<Text>() != nullptr;
                const bool isForeignControl = other.getComponent<Selectable>() &&
                                              !(other.parent() && inside(o, *other.parent()));
                if (isText || isForeignControl) {
                    ADD_FAILURE() << "the text " << showRect(ink) << " lies on " << shown[j].first
                                  << " " << showRect(shown[j].second);
                }
            }
        }
    }
};

TEST_P(ExhibitModesLayoutTest, EveryModeKeepsItsControlsAndTextsWholeOnTheScreen) {
    // The visit's modes in its order; each is entered from the one before and checked there.
    struct Mode {
        const char* name;
        std::function<void()> enter;
        std::string mark;
    };
    const std::vector<Mode> modes = {
        {"the pieces",
         [&] {
             auto* spliter = object("Image Target/Specimen Root/Specimen").getComponent<Spliter>();
             for (int i = 0; i < 3; ++i)
                 spliter->SplitNext();
             wait(1.5);
         },
         "UI/SliderPanel/Select Button"},
        {"the detail with its text",
         [&] {
             tap("UI/SliderPanel/Select Button");
             wait(2);
         },
         "UI/Information/Detail Panel"},
        {"the detail with the whole model",
         [&] {
             tap("UI/Information/Buttons/Model Button");
             wait(1);
         },
         "UI/Information/Opacity Bar"},
        {"the clip",
         [&] {
             tap("UI/Information/Buttons/Model Button");
             wait(0.5);
             tap("UI/Information/Buttons/Video Button");
             wait(2);
         },
         "UI/Video Screen/Controls/Close Button"},
        {"the catalogue",
         [&] {
             tap("UI/Back To Slide Zone");
             wait(1.5);
             tap("UI/SliderPanel/Catalogue Button");
             wait(0.5);
             tap("UI/Menu/Core Entry");
             wait(1.5);
         },
         "UI/Catalogue"},
        {"the cutaway",
         [&] {
             tap("UI/Catalogue/Close Button");
             wait(1);
             tap("UI/SliderPanel/Cutaway Toggle");
             wait(1);
         },
         "UI/SliderPanel/Cut Size"},
        {"the preview",
         [&] {
             tap("UI/SliderPanel/Cutaway Toggle");
             wait(0.5);
             tap("UI/SliderPanel/Preview Button");
             wait(1);
         },
         "UI/Close Preview Button"},
        {"the floor",
         [&] {
             tap("UI/Close Preview Button");
             wait(0.5);
             tap("UI/SliderPanel/Floor Button");
             wait(3);
         },
         "Ground Plane UI/Stage A Button"},
    };
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        openExhibitFound(language);
        for (const Mode& mode : modes) {
            SCOPED_TRACE(mode.name);
            mode.enter();
            expectModeLaidOut(mode.mark);
            if (HasFatalFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExhibitModesLayoutTest, ::testing::ValuesIn(kExhibitScreens),
                         [](const auto& info) { return screenName(info.param); });

} // namespace
} // namespace refit::test
