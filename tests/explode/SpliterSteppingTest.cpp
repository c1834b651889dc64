/*
 * Checks how a Spliter moves, hides and marks its pieces when it jumps to an index, steps by one,
 * opens or closes everything, or plays its opening animation. The fixture builds five pieces on a
 * unit circle, with a connector line. A test issues an operation, checks what the call changed at
 * once, then runs frames and compares the places and visibility of the pieces, often against a
 * table of start times and end states. The delays in the tables come from sharing out a fixed
 * duration among the pieces passed, so they depend on both the last index and the target.
 */
#include "explode/DrawDottedLine.h"
#include "explode/Spliter.h"
#include "behaviours/ActivateBehaviour.h"
#include "platform/lines/DottedLineDrawer.h"
#include "platform/tween/TweenSystem.h"

#include "explode/ExplodeTest.h"

#include <string>

namespace refit {
namespace {

// The places a piece can settle in: its rest place, or pushed away from the centre by
// distanceFromCenter.
enum class Where { Rest, Out };

// What one piece does after an operation: when it starts to move (seconds after the call,
// -1 for never), where it ends and whether it ends visible.
struct Expected {
    int piece;
    double start;
    Where end;
    bool visible;
    // When a hidden piece is switched on, seconds after the call; below 0: not checked.
    double shown = -1;
};

class SpliterSteppingTest : public test::ExplodeTest {
protected:
    // The line is assigned before the first frame so that the Spliter finds it during setup. The
    // root is moved to z = 2 so that local and world places differ, which the anchor check needs.
    // Clearing the log last leaves the tests with only their own messages.
    SpliterSteppingTest() : spliter(buildSpecimen(fivePieces())) {
        auto& lineObject = createObject("Connector");
        line = &lineObject.addComponent<DrawDottedLine>();
        anchorA = &createObject("AnchorA");
        line->transformPointA = *anchorA;
        spliter.dottedLine = *line;
        root->setLocalPosition({0, 0, 2});
        step(Dt);
        clearLog();
    }

    Vec3 rest(int i) const { return spliter.GetInitialPositionOfSplitableElements(i); }
    // Local to the root, like rest. It uses the centre as it is now, so after a centre has been
    // recalculated it may differ from where a piece was sent. With the centre at the origin a rest
    // place of length 1 becomes one of length 1.3.
    Vec3 out(int i) const {
        Vec3 r = rest(i);
        return r + glm::normalize(r - spliter.LocalCenter()) * spliter.distanceFromCenter;
    }
    SceneObject& piece(int i) { return *pieces[static_cast<std::size_t>(i)]; }

    // Steps seconds of frames after an operation and checks every piece against the table:
    // a move issued after d seconds shows from the frame after it was issued, so a piece's
    // first change of place falls within (d, d + 2 frames].
    void expectTimeline(const std::vector<Expected>& table, double seconds = 3.0) {
        // Taken after the operation was called, so a piece that the call itself put somewhere else
        // does not count as moved.
        std::vector<Vec3> from;
        for (auto* p : pieces)
            from.push_back(p->localPosition());
        std::vector<double> moved(pieces.size(), -1);
        std::vector<double> shown(pieces.size(), -1);
        double t = 0;
        // The small margin keeps rounding in the summed time from adding one more frame.
        while (t < seconds - 1e-9) {
            step(Dt);
            t += Dt;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (moved[i] < 0 && glm::distance(pieces[i]->localPosition(), from[i]) > 1e-6f)
                    moved[i] = t;
                // A piece that was visible all along gets the time of the first frame, so shown
                // says something only about pieces hidden at the call.
                if (shown[i] < 0 && pieces[i]->activeSelf())
                    shown[i] = t;
            }
        }
        for (auto& e : table) {
            SCOPED_TRACE(testing::Message() << "piece " << e.piece);
            std::size_t i = static_cast<std::size_t>(e.piece);
            if (e.start < 0) {
                EXPECT_EQ(moved[i], -1) << "moved at " << moved[i];
            } else {
                // For a delay of 0.1 s the first change must be seen after 0.1 and by 0.15 s. The
                // lower bound catches a piece that starts too early.
                EXPECT_GT(moved[i], e.start + 1e-9);
                EXPECT_LE(moved[i], e.start + 2 * Dt + 1e-9);
            }
            Vec3 target = e.end == Where::Rest ? rest(e.piece) : out(e.piece);
            EXPECT_NEAR(glm::distance(pieces[i]->localPosition(), target), 0.0f, 1e-5f);
            EXPECT_EQ(pieces[i]->activeSelf(), e.visible);
            if (e.shown >= 0) {
                // Unlike a move, switching on is visible in the very frame in which the delay runs
                // out, so the lower bound includes the delay itself.
                EXPECT_GT(shown[i], e.shown - 1e-9);
                EXPECT_LE(shown[i], e.shown + 2 * Dt + 1e-9);
            }
        }
    }

    Spliter& spliter;
    DrawDottedLine* line = nullptr;
    SceneObject* anchorA = nullptr;
};

// The delay d is the fast-forward duration of 0.5 s divided by m. In the jumps tested here m is
// target - last + 1 going forward and last - target - 1 going back: 3 - (-1) + 1 = 5 gives 0.1 s.
// Passed pieces go out one after another and vanish when they arrive; the target stays visible.
TEST_F(SpliterSteppingTest, JumpForwardStaggersPassedPiecesAndHidesThemOnArrival) {
    // Split(3) from -1: m = 5, d = 0.1.
    spliter.Split(3);
    EXPECT_EQ(spliter.LastSplittedIndex(), 3); // at once, before anything moved
    EXPECT_TRUE(line->updateDraw);
    EXPECT_EQ(line->transformPointB.get(), &piece(3));
    // The anchor has no parent, so its local place is a world place: the rest place of piece 3
    // plus the root's shift in z.
    EXPECT_NEAR(glm::distance(anchorA->localPosition(), Vec3(0, 0, 2) + rest(3)), 0.0f, 1e-6f);
    expectTimeline({{0, 0.0, Where::Out, false},
                    {1, 0.1, Where::Out, false},
                    {2, 0.2, Where::Out, false},
                    {3, 0.3, Where::Out, true},
                    {4, -1, Where::Rest, true}});
}

TEST_F(SpliterSteppingTest, SplitOneSlidesTheTargetAndPassedPiecesBackAtOnce) {
    spliter.Split(3);
    advance(2.0, Dt);
    // m = 1, d = 0.5: piece 1, hidden where it is going, is switched on after 0.5 s.
    spliter.Split(1);
    // Going back, the old target 3 and the passed piece 2 slide home together. Piece 1 was left
    // hidden in its out place by the first jump, so it has no way to go and only needs switching
    // on. Piece 0 lies before the target and is not touched.
    expectTimeline({{0, -1, Where::Out, false},
                    {1, -1, Where::Out, true, 0.5},
                    {2, 0.0, Where::Rest, true, 0.0},
                    {3, 0.0, Where::Rest, true},
                    {4, -1, Where::Rest, true}});
    EXPECT_EQ(spliter.LastSplittedIndex(), 1);
}

TEST_F(SpliterSteppingTest, SplitFourAfterOneHidesTheOldTargetAtOnceAndStaggersTheRest) {
    spliter.Split(3);
    advance(2.0, Dt);
    spliter.Split(1);
    advance(2.0, Dt);
    // m = 4, d = 0.125.
    spliter.Split(4);
    // Checked before any frame: the call itself hides the old target and puts it back at rest,
    // without a slide.
    EXPECT_FALSE(piece(1).activeSelf());
    EXPECT_EQ(piece(1).localPosition(), rest(1));
    expectTimeline({{0, -1, Where::Out, false},
                    {1, -1, Where::Rest, false},
                    {2, 0.0, Where::Out, false},
                    {3, 0.125, Where::Out, false},
                    {4, 0.25, Where::Out, true}});

    // Split(-1) from 4: m = 4; everything slides home, nothing goes out.
    spliter.Split(-1);
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    // Piece 1 was already at rest, hidden by the jump before, so only its switching on at 0.25 s
    // can be seen. The others slide home from their out places, the last ones first, at steps of
    // 0.125 s.
    expectTimeline({{0, 0.375, Where::Rest, true, 0.375},
                    {1, -1, Where::Rest, true, 0.25},
                    {2, 0.125, Where::Rest, true, 0.125},
                    {3, 0.0, Where::Rest, true, 0.0},
                    {4, 0.0, Where::Rest, true}});
}

TEST_F(SpliterSteppingTest, OutOfRangeAndRefusedJumpsChangeNothing) {
    spliter.Split(2);
    advance(2.0, Dt);
    clearLog();
    // The accepted range is -1 to 4 for five pieces; these are the first values outside it on
    // either side.
    for (int bad : {5, -2}) {
        spliter.Split(bad);
        EXPECT_EQ(logTexts(), (std::vector<std::string>{
                                  "TODO CALCULATE ONLY ONCE DESTINATION IN AN ARRAY AT START OF "
                                  "THE GAME",
                                  "TODO FAIRE SEULEMENT UN SEUL UNSPLIT MODE",
                                  "Warning : Split Index Out Of Range"}));
        EXPECT_EQ(spliter.LastSplittedIndex(), 2);
        // No tween was started either, so a refused jump leaves no movement to follow later.
        EXPECT_EQ(world->system<TweenSystem>().count(), 0u);
        clearLog();
    }
    // Values with no integer counterpart are refused the same way.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY, 3e9f}) {
        // In C++ converting such a float to an int is undefined, and 3e9 is beyond a 32-bit int,
        // so the value has to be examined before any conversion.
        spliter.Split(bad);
        EXPECT_EQ(logTexts(LogLevel::Warning),
                  std::vector<std::string>{"Warning : Split Index Out Of Range"});
        EXPECT_EQ(spliter.LastSplittedIndex(), 2);
        clearLog();
    }
}

TEST_F(SpliterSteppingTest, FloatIndexIsTruncatedTowardZero) {
    struct Case {
        float value;
        int index;
    };
    // Truncation makes -0.5 a jump to piece 0, where rounding down would give -1 and close
    // everything. The cases run on from each other, so the jumps go both forward and back.
    for (Case c : {Case{2.9f, 2}, Case{-0.5f, 0}, Case{-1.0f, -1}, Case{4.99f, 4}}) {
        // Through reflection, as the slider's wiring calls it.
        const TypeInfo& type = TypeRegistry::instance().get<Spliter>();
        Value arg(c.value);
        // The operation is looked up by name and argument, and a float value has to lead to the
        // overload that takes one.
        const OperationInfo* op = type.findOperation("Split", std::span<const Value>(&arg, 1));
        ASSERT_NE(op, nullptr);
        op->invoke(spliter, std::span<const Value>(&arg, 1), nullptr);
        EXPECT_EQ(spliter.LastSplittedIndex(), c.index) << c.value;
        advance(1.0, Dt);
    }
}

TEST_F(SpliterSteppingTest, DisablingAnySpliterRefusesJumpsOnAllUntilOneIsEnabled) {
    auto& otherRoot = createObject("Other");
    addPiece(otherRoot, {1, 0, 0});
    auto& other = otherRoot.addComponent<Spliter>();
    step(Dt);
    // canSplit is one static flag shared by the Spliters, so disabling this one also blocks the
    // fixture's, which is itself still enabled.
    other.setEnabled(false);
    EXPECT_FALSE(Spliter::canSplit);
    spliter.Split(0);
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    EXPECT_TRUE(Log::instance().contains("Warning : Split Index Out Of Range"));
    // Stepping one at a time does not ask.
    spliter.SplitNext();
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
    // Enabling any Spliter sets the shared flag again, and the fixture's one accepts jumps at
    // once.
    other.setEnabled(true);
    spliter.Split(1);
    EXPECT_EQ(spliter.LastSplittedIndex(), 1);
}

TEST_F(SpliterSteppingTest, ADestroyedSpliterDoesNotSwitchOffTheOneThatReplacedIt) {
    // The order of a scene load: the new scene's Spliter is enabled, then the old one goes.
    auto& newRoot = createObject("NewSpecimen");
    addPiece(newRoot, {1, 0, 0});
    auto& replacement = newRoot.addComponent<Spliter>();
    step(Dt);
    // The fixture's spliter and pieces go with the root, so nothing below may use them.
    root->destroy();
    step(Dt);
    EXPECT_TRUE(Spliter::canSplit);
    replacement.Split(0);
    EXPECT_EQ(replacement.LastSplittedIndex(), 0);
}

// A new jump does not cancel moves still waiting from the one before. Whichever of a piece's moves
// starts last decides where it ends: for piece 2 the old one at 0.2 s beats the new one at 0, for
// piece 1 the new one at 0.25 s beats the old one at 0.1 s.
TEST_F(SpliterSteppingTest, WaitingMovesOfAnEarlierJumpStillFire) {
    spliter.Split(3);
    // One frame is 0.025 s, shorter than the first wait of 0.1 s, so both moves are still pending
    // when the next jump comes.
    step(Dt);
    // Pieces 1 and 2 of the first jump are still waiting (0.1 and 0.2 s); this jump sends
    // piece 2 home at once and piece 1 after 0.25 s.
    spliter.Split(0);
    advance(2.0, Dt);
    // Piece 2's earlier move came last: out and hidden. Piece 1's came first and was overtaken.
    EXPECT_FALSE(piece(2).activeSelf());
    EXPECT_NEAR(glm::distance(piece(2).localPosition(), out(2)), 0.0f, 1e-5f);
    EXPECT_TRUE(piece(1).activeSelf());
    EXPECT_NEAR(glm::distance(piece(1).localPosition(), rest(1)), 0.0f, 1e-5f);
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
}

TEST_F(SpliterSteppingTest, JumpWithoutConnectorLineWarnsAndStillMoves) {
    // Without a line only the drawing is lost. The table below lists two pieces, and
    // expectTimeline checks only those listed.
    spliter.dottedLine = nullptr;
    spliter.Split(1);
    EXPECT_TRUE(Log::instance().contains("No Dotted Line Found"));
    // m = 3: d = 0.5 / 3.
    expectTimeline({{0, 0.0, Where::Out, false}, {1, 0.5 / 3, Where::Out, true}});
}

TEST_F(SpliterSteppingTest, JumpRecordsItsTargetEvenWhenTheLineHasNoFirstAnchor) {
    line->transformPointA = nullptr;
    spliter.Split(2);
    // The index is recorded before the line is set up, so the failure there does not undo it. The
    // error is logged under the operation's name and does not leave the call as an exception.
    EXPECT_EQ(spliter.LastSplittedIndex(), 2);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Spliter.Split"), std::string::npos) << errors[0];
}

TEST_F(SpliterSteppingTest, SplitAllAndUnSplitAllMoveEveryPieceTogether) {
    spliter.SplitAll();
    EXPECT_EQ(spliter.LastSplittedIndex(), 4);
    // No stagger and no hiding here, unlike a jump to the last piece: the five pieces start
    // together and stay visible.
    expectTimeline({{0, 0.0, Where::Out, true},
                    {1, 0.0, Where::Out, true},
                    {2, 0.0, Where::Out, true},
                    {3, 0.0, Where::Out, true},
                    {4, 0.0, Where::Out, true}});
    spliter.UnSplitAll();
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    expectTimeline({{0, 0.0, Where::Rest, true},
                    {1, 0.0, Where::Rest, true},
                    {2, 0.0, Where::Rest, true},
                    {3, 0.0, Where::Rest, true},
                    {4, 0.0, Where::Rest, true}});
}

TEST_F(SpliterSteppingTest, InitialAnimationExplodesAllThenSlidesBackToPieceZeroOnce) {
    spliter.InitialSplitAnimation();
    // Every piece out at once; piece 4 slides back at once, 3, 2 and 1 after 0, 2.2/3, 4.4/3.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::distance(piece(i).localPosition(), out(i)), 0.0f, 1e-6f);
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
    // The opening runs on its own duration of 2.2 s, shared among m = 4 - 0 - 1 = 3 steps. The
    // normal 0.5 s is already back when the call returns, although moves are still waiting.
    EXPECT_EQ(spliter.fastForwardDuration, 0.5f);
    EXPECT_FALSE(spliter.doInitialSplitAnimation);
    expectTimeline({{0, -1, Where::Out, true},
                    {1, 2 * 2.2 / 3, Where::Rest, true},
                    {2, 2.2 / 3, Where::Rest, true},
                    {3, 0.0, Where::Rest, true},
                    {4, 0.0, Where::Rest, true}});
    clearLog();
    // The cleared flag makes a second call do nothing: no message and no tween.
    spliter.InitialSplitAnimation();
    EXPECT_TRUE(logTexts().empty());
    EXPECT_EQ(world->system<TweenSystem>().count(), 0u);
}

TEST_F(SpliterSteppingTest, InitialAnimationReachesPieceZeroAfterTheWholeBudget) {
    spliter.InitialSplitAnimation();
    auto& tweens = world->system<TweenSystem>();
    // Piece 0 is already out, so its tween moves it nowhere and only the tween system shows it. It
    // is due after 3 * 2.2 / 3 = 2.2 s, so the test looks one frame before and one frame after.
    advance(2.2 - Dt, Dt);
    EXPECT_FALSE(tweens.isTweening(piece(0)));
    advance(2 * Dt, Dt);
    EXPECT_TRUE(tweens.isTweening(piece(0)));
}

TEST_F(SpliterSteppingTest, RefusedInitialAnimationLeavesThePiecesOutAndIsStillDone) {
    Spliter::canSplit = false;
    spliter.InitialSplitAnimation();
    EXPECT_TRUE(Log::instance().contains("Warning : Split Index Out Of Range"));
    // Exploding everything left the index at the last piece, and the refused jump back to 0 does
    // not change it.
    EXPECT_EQ(spliter.LastSplittedIndex(), 4);
    EXPECT_FALSE(spliter.doInitialSplitAnimation);
    EXPECT_EQ(spliter.fastForwardDuration, 0.5f);
    // Longer than the 2.2 s of the opening, so a slide that had been scheduled in spite of the
    // refusal would show.
    advance(3.0, Dt);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::distance(piece(i).localPosition(), out(i)), 0.0f, 1e-6f);
    // The flag is static and does not belong to the fixture, so the test sets it back itself.
    Spliter::canSplit = true;
}

TEST_F(SpliterSteppingTest, NextMarksTheNewPieceAndHidesThePreviousOne) {
    spliter.SplitNext();
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
    // An alpha of 1 marks the piece that is out now; a piece that loses this role gets 0.3.
    EXPECT_EQ(alpha(0), 1.0f);
    EXPECT_EQ(material->color().a, 0.5f); // own copies only
    expectTimeline({{0, 0.0, Where::Out, true},
                    {1, -1, Where::Rest, true},
                    {2, -1, Where::Rest, true},
                    {3, -1, Where::Rest, true},
                    {4, -1, Where::Rest, true}});
    spliter.SplitNext();
    // Read before any frame runs: the call itself dims the old piece, hides it and puts it back at
    // rest.
    EXPECT_EQ(alpha(0), 0.3f);
    EXPECT_FALSE(piece(0).activeSelf());
    EXPECT_EQ(piece(0).localPosition(), rest(0));
    EXPECT_EQ(alpha(1), 1.0f);
    EXPECT_EQ(spliter.LastSplittedIndex(), 1);
    advance(1.0, Dt);
    EXPECT_TRUE(piece(1).activeSelf());
}

TEST_F(SpliterSteppingTest, NextTreatsThePreviousPieceByUnsplitType) {
    struct Case {
        Spliter::UnsplitType type;
        Where end;
        bool visible;
    };
    const Case cases[] = {
        {Spliter::UnsplitType::None, Where::Out, true},
        {Spliter::UnsplitType::Unsplit, Where::Rest, true},
        {Spliter::UnsplitType::Hide, Where::Rest, false},
        {Spliter::UnsplitType::UnsplitAndHide, Where::Rest, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Keeps the centre fixed, so that out, which is worked out after the steps, gives the
        // places the pieces were really sent to.
        spliter.recalculateCenterOnNewSplit = false;
        spliter.unsplitType = c.type;
        spliter.SplitNext();
        advance(1.0, Dt);
        spliter.SplitNext();
        advance(1.0, Dt);
        Vec3 target = c.end == Where::Rest ? rest(0) : out(0);
        EXPECT_NEAR(glm::distance(piece(0).localPosition(), target), 0.0f, 1e-5f);
        EXPECT_EQ(piece(0).activeSelf(), c.visible);
        // The old piece is dimmed whatever the unsplit type, even with None, where it stays out
        // and visible.
        EXPECT_EQ(alpha(0), 0.3f);
        EXPECT_NEAR(glm::distance(piece(1).localPosition(), out(1)), 0.0f, 1e-5f);
        // Brings the last index back to -1, so that the next type again starts with piece 0.
        spliter.UnSplitAll();
        advance(1.0, Dt);
    }
}

TEST_F(SpliterSteppingTest, PreviousBringsTheCurrentPieceBackAndThePreviousOneOut) {
    spliter.recalculateCenterOnNewSplit = false;
    spliter.SplitNext();
    spliter.SplitNext();
    advance(1.0, Dt);
    // Piece 0 was hidden by the second step. Going back has to switch it on as well as send it
    // out, while piece 1 slides home and stays visible.
    spliter.SplitPrevious();
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
    EXPECT_EQ(alpha(1), 0.3f);
    EXPECT_EQ(alpha(0), 1.0f);
    EXPECT_TRUE(piece(0).activeSelf());
    advance(1.0, Dt);
    EXPECT_NEAR(glm::distance(piece(1).localPosition(), rest(1)), 0.0f, 1e-5f);
    EXPECT_TRUE(piece(1).activeSelf());
    EXPECT_NEAR(glm::distance(piece(0).localPosition(), out(0)), 0.0f, 1e-5f);

    // With no piece before index 0, this step only takes piece 0 home and dims it; the index
    // becomes -1 and nothing new goes out.
    spliter.SplitPrevious();
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    EXPECT_EQ(alpha(0), 0.3f);
    expectTimeline({{0, 0.0, Where::Rest, true}, {1, -1, Where::Rest, true}});
}

TEST_F(SpliterSteppingTest, PreviousFromTheLastPieceUnmarksItAndSlidesItBack) {
    spliter.recalculateCenterOnNewSplit = false;
    for (int i = 0; i < 5; ++i)
        spliter.SplitNext();
    advance(1.0, Dt);
    ASSERT_EQ(spliter.LastSplittedIndex(), 4);
    ASSERT_NEAR(glm::distance(piece(4).localPosition(), out(4)), 0.0f, 1e-5f);
    // Starting at the end of the list, the step must treat index 4 like any other: dim it, bring
    // it home and mark piece 3.
    spliter.SplitPrevious();
    EXPECT_EQ(spliter.LastSplittedIndex(), 3);
    EXPECT_EQ(alpha(4), 0.3f);
    EXPECT_EQ(alpha(3), 1.0f);
    advance(1.0, Dt);
    EXPECT_NEAR(glm::distance(piece(4).localPosition(), rest(4)), 0.0f, 1e-5f);
    EXPECT_TRUE(piece(4).activeSelf());
    EXPECT_NEAR(glm::distance(piece(3).localPosition(), out(3)), 0.0f, 1e-5f);
}

TEST_F(SpliterSteppingTest, SteppingPastTheEndsDoesNothingAndLogsNothing) {
    spliter.SplitPrevious();
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    for (int i = 0; i < 5; ++i)
        spliter.SplitNext();
    advance(1.0, Dt);
    clearLog();
    std::vector<Vec3> before;
    for (auto* p : pieces)
        before.push_back(p->localPosition());
    // Index 4 is the last one, so there is no piece to go to. The call must not treat piece 4 as a
    // previous piece either: it keeps its full alpha and its place.
    spliter.SplitNext();
    EXPECT_EQ(spliter.LastSplittedIndex(), 4);
    EXPECT_EQ(alpha(4), 1.0f);
    advance(1.0, Dt);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i]->localPosition(), before[i]) << i;
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(SpliterSteppingTest, PassedPiecesHideThroughAnAddedActivateBehaviour) {
    spliter.Split(2);
    advance(2.0, Dt);
    // The target, piece 2, gets the component too, although it stays visible. Piece 3 was never
    // moved and gets none.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(piece(i).getComponent<ActivateBehaviour>(), nullptr) << i;
    EXPECT_EQ(piece(3).getComponent<ActivateBehaviour>(), nullptr);
    EXPECT_FALSE(piece(0).activeSelf());
    EXPECT_TRUE(piece(2).activeSelf());
    // A second move does not add a second one.
    spliter.Split(-1);
    advance(2.0, Dt);
    // On the way home the component already there is reused, so repeated jumps do not pile up
    // copies on a piece.
    EXPECT_EQ(piece(0).getComponents<ActivateBehaviour>().size(), 1u);
}

} // namespace
} // namespace refit
