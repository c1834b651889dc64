/*
 * Builds a scrolling list in a test world and checks the whole path from a selector's records
 * through rows and cells to selection signals. The main fixture wires the components on an
 * inactive object, activates it and runs one frame, so its tests start with row 0 selected and the
 * scroll at 0. A tap or a jump then changes the selection, and the tests look at the cells, the
 * log and the signals that follow. A listener fills two parallel vectors with each signalled row
 * and the scroll position at that moment. A second fixture leaves the selector without records.
 */
#include "piecelist/Cell.h"
#include "piecelist/CellManager.h"
#include "piecelist/DataToCellExample.h"
#include "piecelist/RegisterPieceList.h"

#include "platform/anim/AnimatorController.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// The state "scroll" moves a cell from x 0 to x 100 across the carousel.
const char* CellController = R"({"layers": [{"states": [{"name": "scroll", "length": 1,
    "curves": [{"field": "localPosition", "keys": [[0, [0, 0, 0]], [1, [100, 0, 0]]]}]}]}]})";

// The plain pointers kept here refer to components on objects created in the test world; the
// fixture neither owns nor deletes them.
class CarouselTest : public test::WorldTest {
protected:
    CarouselTest() {
        registerPieceList(TypeRegistry::instance());
        // The selector's records: labels X, "", Y; only the second is important.
        auto& specimen = createObject("Specimen");
        selector = &specimen.addComponent<CaillouSelector>();
        const char* labels[] = {"X", "", "Y"};
        for (int i = 0; i < 3; ++i) {
            auto r = std::make_shared<CaillouSettings>();
            r->labelText = labels[i];
            // Row 1 is both the unlabelled and the important one, so one row covers the empty tag
            // text and the marker.
            r->isImportant = i == 1;
            selector->caillouSettings.push_back(r);
        }

        auto& list = createObject("List");
        list.setActive(false); // fields first, then onCreate
        controller = &list.addComponent<ScrollPositionController>();
        manager = &list.addComponent<CellManager>();
        manager->scrollPositionController = Ref<ScrollPositionController>(controller);
        manager->cellTemplate = Ref<SceneObject>(makeTemplate());
        // The list is its own container, which is why the test of the drawing order looks for the
        // cells among the manager's own children.
        manager->cellContainer = Ref<SceneObject>(list);
        // The position is copied while the signal runs. Afterwards it would be too late to tell
        // whether the signal came before the scroll moved.
        manager->onItemSelected.addListener([this](int row) {
            selections.push_back(row);
            positionsAtSelection.push_back(controller->position());
        });
        filler = &list.addComponent<DataToCellExample>();
        filler->scrollView = Ref<CellManager>(manager);
        filler->caillouSelector = Ref<CaillouSelector>(selector);
        list.setActive(true);
        // The tests read rows and cells without stepping first, so the first frame has to run
        // here.
        step();
    }
    // Builds an inactive object with a cell and the child objects it refers to. The texts, the
    // button and the marker sit on children of their own, so each can be switched or read without
    // touching the cell itself.
    SceneObject& makeTemplate() {
        auto& t = createObject("CellTemplate");
        t.setActive(false);
        auto& cell = t.addComponent<Cell>();
        auto& anim = t.addComponent<Animator>();
        anim.setController(AnimatorController::parse(CellController, "cell.json"));
        cell.animator = Ref<Animator>(anim);
        cell.message = Ref<Text>(createObject("Message", &t).addComponent<Text>());
        cell.button = Ref<Button>(createObject("Button", &t).addComponent<Button>());
        auto& tag = createObject("Tag", &t);
        tag.setActive(false); // hidden until a selection shows it, so showing it is what's tested
        cell.etiquetteAnimator = Ref<Animator>(tag.addComponent<Animator>());
        cell.etiquetteName = Ref<Text>(createObject("TagName", &tag).addComponent<Text>());
        cell.isImportantImage = Ref<Image>(createObject("Important", &t).addComponent<Image>());
        return t;
    }
    // Finds the active cell that carries a row. An inactive cell is passed over even if its index
    // matches, and a row without a visible cell throws. The search runs anew on each call, so
    // after a scroll it gives whichever cell carries the row by then.
    Cell& cellOf(int row) {
        for (auto& ref : manager->cells())
            if (auto* c = dynamic_cast<Cell*>(ref.get()))
                if (c->DataIndex == row && c->sceneObject().activeSelf())
                    return *c;
        throw std::runtime_error("no visible cell for row " + std::to_string(row));
    }
    // Reads the tag's own active flag, not that of its parents. The animator sits on the tag
    // object itself, so its reference leads straight to the object being switched.
    bool tagShown(int row) { return cellOf(row).etiquetteAnimator->sceneObject().activeSelf(); }
    bool markerShown(int row) { return cellOf(row).isImportantImage->sceneObject().activeSelf(); }

    CaillouSelector* selector = nullptr;
    ScrollPositionController* controller = nullptr;
    CellManager* manager = nullptr;
    DataToCellExample* filler = nullptr;
    std::vector<int> selections;
    std::vector<float> positionsAtSelection;
};

TEST_F(CarouselTest, RowsComeFromTheSelectorsRecordsInOrder) {
    // This one has to stop the test on failure, because the loop below indexes three items.
    ASSERT_EQ(manager->items().size(), 3u);
    // Shared pointers compare by address, so copies with equal contents would fail here.
    EXPECT_EQ(filler->objectsDatas, selector->caillouSettings) << "the same records, shared";
    // The message is the row's index as text and the name is the record's label: record 2 with
    // label Y becomes "2" and "Y".
    const struct {
        const char* message;
        const char* name;
        bool important;
    } rows[] = {{"0", "X", false}, {"1", "", true}, {"2", "Y", false}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(manager->items()[i].Message, rows[i].message);
        EXPECT_EQ(manager->items()[i].SilexName, rows[i].name);
        EXPECT_EQ(manager->items()[i].isImportant, rows[i].important);
    }
    EXPECT_EQ(controller->totalCount(), 3);
}

TEST_F(CarouselTest, OnlyTheSelectedCellShowsItsNumberAndTag) {
    EXPECT_EQ(manager->context()->SelectedIndex, 0);
    EXPECT_TRUE(selections.empty()) << "row 0 starts selected without a signal";
    EXPECT_EQ(cellOf(0).message->text, "0");
    EXPECT_TRUE(tagShown(0));
    EXPECT_EQ(cellOf(0).etiquetteName->text, "X");
    EXPECT_EQ(cellOf(1).message->text, "");
    EXPECT_FALSE(tagShown(1));
    EXPECT_TRUE(markerShown(1)) << "a non-selected important row shows its marker";
    EXPECT_FALSE(markerShown(0));
    auto& siblings = manager->sceneObject().children();
    // The cell's object must be the last child, since later siblings are drawn on top.
    EXPECT_EQ(siblings.back().get(), &cellOf(0).sceneObject()) << "drawn over the others";
}

TEST_F(CarouselTest, TapFiresOnceBeforeTheScrollMoves) {
    clearLog();
    cellOf(2).button->Click();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"ITEM SELECTED IS 2"});
    EXPECT_EQ(selections, std::vector<int>{2});
    // The selection is already 2 while the scroll still stands at 0, so a listener runs before any
    // movement.
    EXPECT_FLOAT_EQ(positionsAtSelection[0], 0);
    EXPECT_EQ(manager->context()->SelectedIndex, 2);
    // Half a second is enough for the scroll to arrive at 2, and a second signal on arrival would
    // show up in the list of selections.
    advance(0.5);
    EXPECT_NEAR(controller->position(), 2, 1e-4);
    EXPECT_EQ(selections, std::vector<int>{2}) << "arriving fires nothing more";
    EXPECT_EQ(cellOf(2).message->text, "2");
    EXPECT_EQ(cellOf(2).etiquetteName->text, "Y");
    EXPECT_TRUE(tagShown(2)) << "the newly selected labelled row shows its tag";
    EXPECT_FALSE(tagShown(0));
}

TEST_F(CarouselTest, SelectingARowWithoutLabelKeepsTheTagButEmptiesItsText) {
    ASSERT_TRUE(tagShown(1) == false);
    // The tag is switched on by hand, because row 1 has no label and starts without it. Otherwise
    // a tag that selection leaves alone could not be told from one that it hides.
    cellOf(1).etiquetteAnimator->sceneObject().setActive(true);
    // The signal and the cell's new contents are checked with no frame in between, so the jump has
    // to deliver both before it returns.
    controller->JumpTo(1); // a settle, as after a drag's snap
    EXPECT_EQ(selections, std::vector<int>{1});
    EXPECT_TRUE(tagShown(1));
    EXPECT_EQ(cellOf(1).etiquetteName->text, "");
    EXPECT_EQ(cellOf(1).message->text, "1");
    EXPECT_TRUE(markerShown(1));
}

TEST_F(CarouselTest, CellsHoldThePoseOfTheirPlaceAndKeepItWhenReEnabled) {
    Cell& c = cellOf(1);
    float place = c.currentPosition();
    EXPECT_NEAR(place, 0.7f, 1e-5) << "row 1 at (1 - 0) x 0.2 + 0.5";
    step();
    // Place 0.7 on a curve from x 0 to x 100 gives x 70.
    EXPECT_NEAR(c.sceneObject().localPosition().x, 70, 1e-3);
    // With speed 0 the animator holds the pose of that place instead of playing on through the
    // state.
    EXPECT_FLOAT_EQ(c.animator->speed, 0);
    // Switching the object off and on must not send the pose back to the start of the curve, so
    // place and x are compared again after a frame.
    c.sceneObject().setActive(false);
    c.sceneObject().setActive(true);
    step();
    EXPECT_NEAR(c.currentPosition(), place, 1e-6);
    EXPECT_NEAR(c.sceneObject().localPosition().x, 70, 1e-3);
}

TEST_F(CarouselTest, CellWithoutContextIgnoresTapsAndContents) {
    // This cell has no manager, no context and none of its references set.
    auto& lone = createObject("Lone").addComponent<Cell>();
    clearLog();
    guarded("Cell.OnPressedCell", [&] { lone.OnPressedCell(); });
    guarded("Cell.UpdateContent", [&] { lone.UpdateContent({"5", "Z", true}); });
    EXPECT_TRUE(logTexts(LogLevel::Error).empty()) << testing::PrintToString(logTexts());
}

// Stands apart from the main fixture, whose constructor would already have filled the selector
// with three records.
class CarouselEmptyTest : public test::WorldTest {};

TEST_F(CarouselEmptyTest, NoRecordsGiveAnEmptyList) {
    registerPieceList(TypeRegistry::instance());
    auto& sel = createObject("S").addComponent<CaillouSelector>();
    auto& list = createObject("L");
    // As in the main fixture, the references are set before activation. No template or container
    // is given, as no row needs a cell.
    list.setActive(false);
    auto& ctrl = list.addComponent<ScrollPositionController>();
    auto& m = list.addComponent<CellManager>();
    m.scrollPositionController = Ref<ScrollPositionController>(ctrl);
    auto& fill = list.addComponent<DataToCellExample>();
    fill.scrollView = Ref<CellManager>(m);
    fill.caillouSelector = Ref<CaillouSelector>(sel);
    list.setActive(true);
    step();
    EXPECT_TRUE(m.items().empty());
    EXPECT_TRUE(m.cells().empty());
    EXPECT_EQ(ctrl.totalCount(), 0);
    // Errors from other components are tolerated here; only those whose text contains "Cell" fail
    // the test.
    for (auto& e : logTexts(LogLevel::Error))
        EXPECT_EQ(e.find("Cell"), std::string::npos) << e; // the empty exploded view complains
}

} // namespace
} // namespace refit
