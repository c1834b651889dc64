/*
 * Feeds rows to the fixture's list, moves it by position and checks which cells are active, where
 * they lie and how often they were given content. Most checks go through visible(); the others
 * look at the cells themselves. No pointer input is needed, as the tests call the list and the
 * controller directly.
 */
#include "ScrollFixture.h"

namespace refit::test {

// Defined once here, since a plain definition in the shared header would clash when several tests
// include it.
void RowCell::bind(TypeBuilder<RowCell>&) {}
void RowList::bind(TypeBuilder<RowList>&) {}

namespace {

using Visible = std::vector<std::pair<float, std::string>>;

TEST_F(ScrollTest, CellsAreMadeFromTheTemplateAndLaidOutAlongThePosition) {
    list->updateContents(rows(10), *controller);
    EXPECT_EQ(controller->totalCount(), 10);
    // Row 0 at the offset 0.5, row 1 at 0.75, row 2 at 1; rows before 0 do not exist.
    EXPECT_EQ(visible(), (Visible{{0.5f, "row 0"}, {0.75f, "row 1"}, {1.0f, "row 2"}}));
    // Row 2 lies at 0.5 + (2 - 3.5) * 0.25 = 0.125 and row 5 at 0.875; rows 1 and 6 would fall at
    // -0.125 and 1.125, outside the view.
    list->UpdatePosition(3.5f);
    EXPECT_EQ(
        visible(),
        (Visible{{0.125f, "row 2"}, {0.375f, "row 3"}, {0.625f, "row 4"}, {0.875f, "row 5"}}));
    for (auto& ref : list->cells()) {
        EXPECT_TRUE(ref->sceneObject().isDescendantOf(*view));
        EXPECT_EQ(ref->list(), list);
    }
    EXPECT_FALSE(list->cellTemplate->activeSelf()); // the template itself stays hidden
}

TEST_F(ScrollTest, ALoopingListWrapsItsRows) {
    list->loop = true;
    list->updateContents(rows(5), *controller);
    EXPECT_TRUE(controller->wrapAround);
    // Two places before row 0 is -2, which wraps to -2 + 5 = row 3.
    EXPECT_EQ(visible(), (Visible{{0.0f, "row 3"},
                                  {0.25f, "row 4"},
                                  {0.5f, "row 0"},
                                  {0.75f, "row 1"},
                                  {1.0f, "row 2"}}));
}

TEST_F(ScrollTest, MovingRefreshesOnlyCellsThatGetAnotherRow) {
    list->updateContents(rows(10), *controller);
    list->UpdatePosition(4);
    std::map<std::string, int> before;
    for (auto& ref : list->cells()) {
        auto* c = static_cast<RowCell*>(ref.get());
        before[c->shown] = c->contentUpdates;
    }
    // Row 2 leaves, from 0 to -0.025, and rows 3 to 6 stay in view. No row enters, so no cell
    // needs new content.
    list->UpdatePosition(4.1f);
    int refreshed = 0;
    for (auto& ref : list->cells()) {
        auto* c = static_cast<RowCell*>(ref.get());
        if (c->sceneObject().activeSelf() && c->contentUpdates != before[c->shown])
            ++refreshed;
    }
    EXPECT_EQ(refreshed, 0);
    list->Refresh();
    for (auto& ref : list->cells()) {
        auto* c = static_cast<RowCell*>(ref.get());
        if (c->sceneObject().activeSelf()) {
            EXPECT_GT(c->contentUpdates, before[c->shown]) << c->shown;
        }
    }
}

TEST_F(ScrollTest, CellsShareTheListsContext) {
    auto context = std::make_shared<RowContext>();
    list->setContext(context);
    list->updateContents(rows(3), *controller);
    auto other = std::make_shared<RowContext>();
    // Set after the cells were made, so the new context has to reach existing cells too.
    list->setContext(other);
    for (auto& ref : list->cells())
        EXPECT_EQ(static_cast<RowCell*>(ref.get())->context(), other);
}

TEST_F(ScrollTest, AnEmptyListShowsNoCells) {
    list->updateContents({}, *controller);
    EXPECT_TRUE(visible().empty());
    controller->ScrollTo(3, 0.4f);
    EXPECT_TRUE(settled.empty());
}

TEST_F(ScrollTest, ATemplateWithoutACellIsAnErrorNamingIt) {
    SceneObject& plain = createObject("Plain", view);
    list->cellTemplate = &plain;
    EXPECT_THROW(list->updateContents(rows(3)), EngineError);
    // EXPECT_THROW does not hand over the exception, so a second call is made to read its message.
    try {
        list->Refresh();
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("Canvas/View/Plain"), std::string::npos) << e.what();
    }
    list->cellTemplate = nullptr;
    EXPECT_THROW(list->Refresh(), EngineError);
}

} // namespace
} // namespace refit::test
