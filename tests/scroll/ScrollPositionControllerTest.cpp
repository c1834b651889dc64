/*
 * Drives a scroll position controller over a 103-row list through scrolls, jumps, drags and wheel
 * steps, and checks two outputs: the row reported as settled and the position itself. The row is
 * reported when a destination is chosen, while the position travels there over the following
 * steps, so tests look at `settled` first and step the world afterwards. Valid rows run from 0 to
 * 102. `settled` accumulates across calls, so a test that jumps to a starting row clears it before
 * the action it measures.
 */
#include "ScrollFixture.h"

#include <cmath>

namespace refit::test {
namespace {

class ControllerTest : public ScrollTest {
protected:
    ControllerTest() {
        controller->onPositionChanged.addListener([this](float p) { positions.push_back(p); });
        list->updateContents(rows(103), *controller);
        step();
    }
    std::vector<float> positions;
};

TEST_F(ControllerTest, ScrollToReportsTheRowSettledAtOnceThenMovesThere) {
    // Step by step: 0.1 s is a quarter of the 0.4 s scroll, so linear motion would stand at 7 *
    // 0.25 = 1.75 and the eased position must be beyond that.
    controller->ScrollTo(7, 0.4f);
    EXPECT_EQ(settled, (std::vector<int>{7}));
    EXPECT_FLOAT_EQ(controller->position(), 0.0f); // nothing has moved yet
    step(0.1f);
    float early = controller->position();
    EXPECT_GT(early, 0.0f);
    EXPECT_GT(early, 7 * 0.25f); // eased out: most of the way early
    advance(0.4, 0.1f);
    EXPECT_FLOAT_EQ(controller->position(), 7.0f);
    EXPECT_EQ(settled, (std::vector<int>{7}));
    EXPECT_FLOAT_EQ(list->currentPosition(), 7.0f);
    // Sorted positions prove that the easing neither overshoots row 7 nor moves backwards.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    stepFrames(5);
    EXPECT_EQ(settled.size(), 1u);
}

// A row counts as new when it differs from the current destination, not from the current position:
// 4 is ignored while the list is still on its way there, and 102 is ignored once the list rests on
// it.
TEST_F(ControllerTest, FollowingARowScrollsOnlyToANewRow) {
    struct Case {
        const char* what;
        float row;
        std::vector<int> settled; // rows reported by this call
    };
    // Played in order, each on the state the previous one left.
    const Case cases[] = {
        {"no row chosen", -1, {}},
        {"not a number", NAN, {}},
        {"a new row, truncated", 4.7f, {4}},
        {"the row it already heads to", 4, {}},
        {"another row while moving", 9, {9}},
        {"beyond the end: the last row", 500, {102}},
    };
    for (const Case& k : cases) {
        settled.clear();
        controller->FollowRow(k.row);
        EXPECT_EQ(settled, k.settled) << k.what;
    }
    // The chain of interrupted scrolls must end at the last destination, 102, with no return to 4
    // or 9.
    advance(1);
    EXPECT_FLOAT_EQ(controller->position(), 102.0f);
    settled.clear();
    controller->FollowRow(102);
    EXPECT_TRUE(settled.empty()) << "the row it rests on";
}

// With the time scale at 0, scaled time stands still, so the scroll can only finish if it counts
// real step time.
TEST_F(ControllerTest, AScrollRunsOnUnscaledTime) {
    world->setTimeScale(0);
    controller->ScrollTo(2, 0.2f);
    advance(0.3);
    EXPECT_FLOAT_EQ(controller->position(), 2.0f);
}

TEST_F(ControllerTest, RowsOutsideTheCountAreClampedOrWrapped) {
    struct Case {
        bool wrap;
        int row;
        int settledRow;
    };
    // With 103 rows, wrapping takes 105 to 105 - 103 = 2 and -1 to 102. In C++ -1 % 103 is -1, so
    // a plain remainder would not be enough for negative rows.
    const Case cases[] = {{false, 200, 102}, {false, -3, 0}, {true, 105, 2}, {true, -1, 102}};
    for (const Case& k : cases) {
        controller->wrapAround = k.wrap;
        settled.clear();
        // No step follows the jump: the position has to be right as soon as the call returns.
        controller->JumpTo(k.row);
        EXPECT_EQ(settled, (std::vector<int>{k.settledRow})) << k.row;
        EXPECT_FLOAT_EQ(controller->position(), static_cast<float>(k.settledRow)) << k.row;
    }
}

TEST_F(ControllerTest, AWrappingScrollGoesTheShortWayRound) {
    controller->wrapAround = true;
    controller->ScrollTo(102, 0.4f);
    step(0.1f);
    // From row 0 back by one row across the wrap, not forward across 102 rows.
    float p = controller->position();
    EXPECT_TRUE(p > 102.0f && p < 103.0f) << p;
    advance(0.5, 0.1f);
    EXPECT_FLOAT_EQ(controller->position(), 102.0f);
}

TEST_F(ControllerTest, ADragMovesThePositionThenInertiaAndASnapSettleOnARow) {
    // 400 pixels of view and a sensitivity of 4: 100 pixels up is one row on.
    controller->scrollSensitivity = 4;
    controller->JumpTo(10);
    settled.clear();
    // 250 pixels up are 2.5 rows, from 10 to about 12.5 at the release.
    drag({200, 450}, {200, 200}, 5);
    EXPECT_GT(controller->position(), 12.0f);
    // Right after the release either no row has been chosen yet, or one was reported and the snap
    // towards it is still running.
    EXPECT_TRUE(settled.empty() || controller->isMoving());
    advance(3.0);
    EXPECT_FALSE(controller->isMoving());
    float p = controller->position();
    EXPECT_FLOAT_EQ(p, std::round(p));
    EXPECT_GT(p, 12.5f); // the fling carried it further
    // Rows passed during the inertia are not reported, only the one the snap picks.
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0], static_cast<int>(p));
}

TEST_F(ControllerTest, ADragThatStopsBeforeTheReleaseSnapsWhereItIs) {
    controller->scrollSensitivity = 4;
    controller->JumpTo(10);
    settled.clear();
    Input& in = Input::of(*world);
    in.pointerDown({200, 300});
    step();
    in.pointerMove({200, 240}); // 0.6 rows on
    step();
    // Holding still lets the drag speed fade, so the release carries no fling and the snap rounds
    // 10.6 to 11.
    stepFrames(10); // held still
    in.pointerUp({200, 240});
    step();
    advance(1.0);
    EXPECT_FLOAT_EQ(controller->position(), 11.0f);
    EXPECT_EQ(settled, (std::vector<int>{11}));
}

TEST_F(ControllerTest, PastTheEndAnElasticDragIsPulledBack) {
    controller->scrollSensitivity = 4;
    controller->inertia = false;
    // The pointer moves 200 pixels down, which would be -2 rows without the elastic resistance.
    // With inertia off, only the pull back to row 0 can move the position after the release.
    drag({200, 200}, {200, 400}, 4); // two rows before row 0
    EXPECT_LT(controller->position(), 0.0f);
    EXPECT_GT(controller->position(), -2.0f); // the elastic give
    advance(1.0);
    EXPECT_FLOAT_EQ(controller->position(), 0.0f);
    EXPECT_EQ(settled, (std::vector<int>{0}));
}

TEST_F(ControllerTest, AClampedDragStopsAtTheEnd) {
    controller->scrollSensitivity = 4;
    controller->movementType = ScrollMovement::Clamped;
    controller->JumpTo(102);
    // 300 pixels up ask for three rows beyond the last. Checking each recorded position also
    // catches an excursion that lasts a single frame.
    drag({200, 450}, {200, 150}, 3);
    EXPECT_FLOAT_EQ(controller->position(), 102.0f);
    for (float p : positions)
        EXPECT_LE(p, 102.0f);
}

TEST_F(ControllerTest, ADragWhileScrollingTakesOver) {
    controller->scrollSensitivity = 4;
    controller->ScrollTo(50, 2.0f);
    step();
    Input& in = Input::of(*world);
    in.pointerDown({200, 300});
    step();
    in.pointerMove({200, 280});
    step();
    float held = controller->position();
    EXPECT_LT(held, 50.0f);
    // If the two-second scroll to 50 were still running, these frames would carry the position
    // away from the held value.
    stepFrames(30);
    EXPECT_FLOAT_EQ(controller->position(), held); // the scroll stopped
    in.pointerUp({200, 280});
    step();
}

TEST_F(ControllerTest, TheWheelStepsByRowsOverTheCarousel) {
    controller->JumpTo(10);
    settled.clear();
    Input& in = Input::of(*world);
    in.pointerMove({200, 300});
    in.scrollWheel(-2);
    step();
    EXPECT_EQ(settled, (std::vector<int>{12}));
    // Counted from the destination, 12 - 1 gives 11. Counted from the position, still between 10
    // and 12, the result would fall short of that.
    in.scrollWheel(1); // before the first scroll ended: from its destination
    step();
    EXPECT_EQ(settled, (std::vector<int>{12, 11}));
    advance(1.0);
    EXPECT_FLOAT_EQ(controller->position(), 11.0f);
}

TEST_F(ControllerTest, ATouchDuringAMouseDragEndsTheDrag) {
    controller->scrollSensitivity = 4;
    controller->JumpTo(10);
    Input& in = Input::of(*world);
    in.pointerDown({200, 300});
    step();
    in.pointerMove({200, 260});
    step();
    EXPECT_TRUE(controller->isDragging());
    // The touch lands off the carousel and still ends the drag, after which the position must
    // settle on a whole row instead of staying 0.4 rows on.
    in.touchDown(0, {900, 600}); // a second press, outside the carousel
    step();
    EXPECT_FALSE(controller->isDragging());
    advance(3.0);
    EXPECT_FLOAT_EQ(controller->position(), std::round(controller->position()));
    in.touchUp(0);
    in.pointerUp({200, 260});
    step();
}

TEST_F(ControllerTest, FewerRowsPullThePositionIn) {
    controller->JumpTo(100);
    controller->SetTotalCount(10);
    EXPECT_FLOAT_EQ(controller->position(), 9.0f);
    // A negative count is stored as 0, and the position then becomes 0, not count - 1 = -1.
    controller->SetTotalCount(-4);
    EXPECT_EQ(controller->totalCount(), 0);
    EXPECT_FLOAT_EQ(controller->position(), 0.0f);
}

} // namespace
} // namespace refit::test
