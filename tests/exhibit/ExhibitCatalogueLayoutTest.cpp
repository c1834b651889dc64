// The exhibit's catalogue opened from the top row as a visitor opens it (taps through the pointer,
// so that the menu stays open after the entry is chosen) on the tablets and phones the exhibit
// is shown on, in both languages: the column lies wholly on the screen with its Close button and
// wire-frame toggle a fingertip wide and reachable, its texts fit their boxes (the long one
// scrolls), and nothing else the visitor sees (the menu, the carousel's tag, the step buttons)
// meets the column or its texts; the specimen's view is kept clear of it. After Close, the column
// and the menu are gone.

#include "exhibit/ExhibitScreen.h"

#include "explode/Spliter.h"
#include "info/InformationDisplayer.h"
#include "platform/assets/AssetStore.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/Value.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "platform/ui/toolkit/ViewArea.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace refit::test {
namespace {

class ExhibitCatalogueLayoutTest : public ExhibitScreenTest {
protected:
    // Checks the catalogue as it shows now, opened on one entry.
    void expectCatalogueLaidOut() {
        UiSystem& ui = UiSystem::of(*world);
        SceneObject& catalogue = object("UI/Catalogue");
        const UiRect whole{{0, 0}, screen_};
        const UiRect column = ui.screenRectOf(catalogue);
        ASSERT_GT(ui.alphaOf(catalogue), 0.99f) << "the catalogue is not shown";
        EXPECT_EQ(column.intersect(whole), column)
            << "the column " << showRect(column) << " runs off the screen";

        // A fingertip: 48 units of a canvas scaled to the screen's density.
        auto* scaler = object("UI").getComponent<CanvasScaler>();
        ASSERT_NE(scaler, nullptr);
        const float finger = 48 * scaler->scaleFactor(screen_, GetParam().dpi);
        for (const char* path : {"UI/Catalogue/Close Button", "UI/Catalogue/Wireframe Toggle"}) {
            SCOPED_TRACE(path);
            const UiRect r = rectOf(path);
            EXPECT_EQ(r.intersect(column), r)
                << showRect(r) << " is not on the column " << showRect(column);
            EXPECT_GE(std::min(r.size().x, r.size().y), finger) << showRect(r);
            // Reachable: a tap at its centre lands on it, not on something over it.
            SceneObject* hit = ui.raycast(r.center());
            EXPECT_TRUE(hit && inside(*hit, object(path)))
                << "a tap lands on " << (hit ? objectPath(*hit) : "nothing");
        }

        std::vector<std::pair<std::string, UiRect>> shown;
        visibleGraphics(object("UI"), shown);
        auto* displayer = catalogue.getComponent<InformationDisplayer>();
        ASSERT_NE(displayer, nullptr);
        for (Text* text : {displayer->nameText.get(), displayer->yearText.get(),
                           displayer->placeText.get(), displayer->informationText.get()}) {
            ASSERT_NE(text, nullptr);
            SceneObject& o = text->sceneObject();
            SCOPED_TRACE(objectPath(o));
            EXPECT_FALSE(text->text.empty());
            const UiRect r = visibleRect(o);
            EXPECT_GT(r.size().y, 0);
            EXPECT_EQ(r.intersect(column), r)
                << showRect(r) << " leaves the column " << showRect(column);
            // The text fits its box, or scrolls in a view whose content it is.
            const auto* rt = o.getComponent<RectTransform>();
            const TextLayout* layout = ui.textLayout(*text, rt->rect().size());
            ASSERT_NE(layout, nullptr);
            auto* view = o.parent() ? o.parent()->getComponent<ScrollRect>() : nullptr;
            if (!view || view->content.get() != rt) {
                EXPECT_LE(layout->size.y, rt->rect().size().y + 0.5f)
                    << layout->lineCount << " lines of \"" << text->text << "\" overflow "
                    << showRect(rt->rect());
            }
        }
        // Nothing outside the column shows where the column lies: no control under it, and the
        // menu, which stays open after the entry was chosen, beside it.
        for (const auto& [path, r] : shown) {
            if (inside(object(path), catalogue))
                continue;
            EXPECT_TRUE(r.intersect(column).empty())
                << path << " " << showRect(r) << " meets the column " << showRect(column);
        }
        EXPECT_GT(ui.alphaOf(object("UI/Menu")), 0.99f) << "the menu closed by itself";
        const UiRect menu = rectOf("UI/Menu");
        EXPECT_EQ(menu.intersect(whole), menu) << "the menu " << showRect(menu) << " runs off";
        for (const char* entry : {"UI/Menu/Specimen Entry", "UI/Menu/Core Entry"})
            EXPECT_GE(std::min(rectOf(entry).size().x, rectOf(entry).size().y), finger) << entry;

        // The specimen's view is placed in what the controls leave free.
        auto* area = object("Main Camera").getComponent<ViewArea>();
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->freeRect().intersect(column).empty())
            << "the view's free rectangle " << showRect(area->freeRect()) << " meets the column";
    }
};

TEST_P(ExhibitCatalogueLayoutTest, TheColumnIsWhollyOnTheScreenAndNothingElseMeetsIt) {
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        openExhibitFound(language);
        // A piece out: the carousel's tag shows its name beside the list.
        auto* spliter = object("Image Target/Specimen Root/Specimen").getComponent<Spliter>();
        spliter->SplitNext();
        spliter->SplitNext();
        wait(1.5);

        tap("UI/SliderPanel/Catalogue Button");
        wait(0.5);
        tap("UI/Menu/Specimen Entry");
        wait(1.5);
        {
            SCOPED_TRACE("the specimen's entry");
            expectCatalogueLaidOut();
        }
        // The menu is still open: the other entry, whose texts are the longer ones.
        tap("UI/Menu/Core Entry");
        wait(1.5);
        {
            SCOPED_TRACE("the core's entry");
            expectCatalogueLaidOut();
        }

        // A text longer than its viewport is read to its end by dragging it up.
        {
            auto* text =
                object("UI/Catalogue").getComponent<InformationDisplayer>()->informationText.get();
            ASSERT_NE(text, nullptr);
            SceneObject& o = text->sceneObject();
            const UiRect viewport = UiSystem::of(*world).screenRectOf(*o.parent());
            const UiRect before = UiSystem::of(*world).screenRectOf(o);
            if (before.size().y > viewport.size().y + 1) {
                Input& input = Input::of(*world);
                const Vec2 from = viewport.center();
                input.pointerMove(from);
                input.pointerDown(from);
                step(0.1f);
                for (int i = 1; i <= 5; ++i) {
                    input.pointerMove(from - Vec2(0, before.size().y * i / 5.0f));
                    step(0.1f);
                }
                input.pointerUp(from - Vec2(0, before.size().y));
                step(0.1f);
                const UiRect after = UiSystem::of(*world).screenRectOf(o);
                EXPECT_NEAR(after.max.y, viewport.max.y, 1.0f)
                    << "dragged, the text " << showRect(after) << " does not end in its viewport "
                    << showRect(viewport);
            }
        }

        tap("UI/Catalogue/Close Button");
        wait(1);
        UiSystem& ui = UiSystem::of(*world);
        EXPECT_LT(ui.alphaOf(object("UI/Catalogue")), 0.01f) << "Close left the column";
        EXPECT_LT(ui.alphaOf(object("UI/Menu")), 0.01f) << "the tap outside left the menu";
        SceneObject* hit = ui.raycast(rectOf("UI/Catalogue/Close Button").center());
        EXPECT_FALSE(hit && inside(*hit, object("UI/Catalogue"))) << "the closed column takes taps";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExhibitCatalogueLayoutTest, ::testing::ValuesIn(kExhibitScreens),
                         [](const auto& info) { return screenName(info.param); });

} // namespace
} // namespace refit::test
