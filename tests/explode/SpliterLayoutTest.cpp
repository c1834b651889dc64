/*
 * Checks what a Spliter knows about its specimen before and between moves: which pieces it
 * collects and in what order, where their rest places are, and which centre they are pushed away
 * from. The tests build small specimens with easily computed centres, run one frame so that the
 * component sets itself up, and then read its getters or explode everything and compare places.
 * Others cover an empty specimen, the connector line in the first frame, and fields set by name
 * through the type registry.
 */
#include "explode/Spliter.h"

#include "explode/ExplodeTest.h"

#include <string>

namespace refit {
namespace {

class SpliterLayoutTest : public test::ExplodeTest {
protected:
    // Compares by distance, since the places come out of float arithmetic. A failure prints the
    // components of a, so the actual value goes first.
    static void expectNear(Vec3 a, Vec3 b) {
        EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f) << a.x << "," << a.y << "," << a.z;
    }
};

TEST_F(SpliterLayoutTest, PiecesAreCollectedDepthFirstAndReversedByDefault) {
    for (bool reverse : {true, false}) {
        SCOPED_TRACE(reverse);
        auto& r = createObject("Specimen");
        auto& x = addPiece(r, {1, 0, 0});
        addPiece(x, {0, 0, 5}); // a child of X comes right after X
        addPiece(r, {2, 0, 0});
        addPiece(r, {3, 0, 0});
        auto& s = r.addComponent<Spliter>();
        s.reverseSplitOrder = reverse;
        step(Dt);
        ASSERT_EQ(s.NumberOfSplittableChild(), 4);
        // The sum of x and z tells the pieces apart: the child of X rests at (0, 0, 5) in its
        // parent's space and gives 5, the others give 1, 2 and 3. Depth first that reads 1, 5, 2,
        // 3.
        std::vector<float> order;
        for (int i = 0; i < 4; ++i)
            order.push_back(s.GetInitialPositionOfSplitableElements(i).x +
                            s.GetInitialPositionOfSplitableElements(i).z);
        const std::vector<float> reversed{3, 2, 5, 1}, inOrder{1, 5, 2, 3};
        EXPECT_EQ(order, reverse ? reversed : inOrder);
        EXPECT_TRUE(s.hasPopulate);
        r.destroy();
        step(Dt);
    }
}

TEST_F(SpliterLayoutTest, InactivePiecesAreLeftOutUntilTheNextPopulate) {
    auto& s = buildSpecimen({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    pieces[1]->setActive(false);
    pieces[2]->getComponent<MeshRenderer>()->setEnabled(false); // switched off still counts
    step(Dt);
    EXPECT_EQ(s.NumberOfSplittableChild(), 2);
    // Switching the piece on does not add it to the list by itself; the count stays 2 until
    // Populate collects again.
    pieces[1]->setActive(true);
    EXPECT_EQ(s.NumberOfSplittableChild(), 2);
    s.Populate();
    EXPECT_EQ(s.NumberOfSplittableChild(), 3);
    expectNear(s.GetInitialPositionOfSplitableElements(1), {2, 0, 0});
}

TEST_F(SpliterLayoutTest, RepopulatingTakesCurrentPlacesAndKeepsTheLastIndex) {
    auto& s = buildSpecimen({{1, 0, 0}, {-1, 0, 0}, {0, 3, 0}, {0, -3, 0}});
    step(Dt);
    s.SplitNext();
    s.SplitNext(); // piece 0 hidden at rest, piece 1 out
    advance(1.0, Dt);
    Vec3 outPlace = pieces[1]->localPosition();
    // Collecting again skips the hidden piece 0, so the old piece 1 becomes entry 0, with the
    // place it was pushed to as its new rest place. The last index is not shifted along: it stays
    // 1, which now means the piece at (0, 3, 0).
    s.Populate();
    EXPECT_EQ(s.LastSplittedIndex(), 1);
    ASSERT_EQ(s.NumberOfSplittableChild(), 3); // the hidden piece dropped out
    expectNear(s.GetInitialPositionOfSplitableElements(0), outPlace);
    expectNear(s.GetInitialPositionOfSplitableElements(1), {0, 3, 0});
}

TEST_F(SpliterLayoutTest, PivotCentreAndExplodedPositions) {
    auto& s = buildSpecimen({{1, 0, 0}, {-1, 0, 0}, {0, 3, 0}});
    s.centerType = Spliter::CenterType::Pivot;
    step(Dt);
    // The mean of the three pivots: x is (1 - 1 + 0) / 3 = 0 and y is 3 / 3 = 1.
    expectNear(s.LocalCenter(), {0, 1, 0});
    s.SplitAll();
    advance(1.0, Dt);
    // Pieces go 0.3 along the line from the centre through their rest place. From (0, 1, 0) to (0,
    // 3, 0) that is straight up, hence 3.3; for piece 0 it is the direction (1, -1, 0).
    expectNear(pieces[2]->localPosition(), {0, 3.3f, 0});
    expectNear(pieces[0]->localPosition(), Vec3(1, 0, 0) + glm::normalize(Vec3(1, -1, 0)) * 0.3f);
}

TEST_F(SpliterLayoutTest, RecalculatedPivotCentreDividesByTheFullCount) {
    // After three steps the centre is computed from index 2: (4 + 4) / 4 pieces.
    auto& s = buildSpecimen({{-4, 0, 0}, {0, 2, 0}, {4, 0, 0}, {4, 0, 0}});
    s.centerType = Spliter::CenterType::Pivot;
    step(Dt);
    s.SplitNext();
    s.SplitNext();
    s.SplitNext();
    // Dividing by the two pieces summed would give (4, 0, 0), so this value tells the two divisors
    // apart.
    expectNear(s.LocalCenter(), {2, 0, 0});
}

TEST_F(SpliterLayoutTest, BoundCentreIsTheMeanBoxCentreInEachPiecesOwnFrame) {
    // Meshes sit half a unit off their pivots, one piece is turned a quarter about z, and the
    // specimen itself is moved, turned and scaled in the world.
    auto offset = std::make_shared<Mesh>();
    setCube(*offset, {0.5f, 0, 0});
    auto& r = createObject("Specimen");
    r.setLocalPosition({10, 0, 0});
    r.setLocalScale(Vec3(2));
    r.setLocalEulerAngles({0, 30, 0});
    addPiece(r, {1, 0, 0}, offset);
    addPiece(r, {-1, 0, 0}, offset);
    addPiece(r, {0, 3, 0}, offset).setLocalEulerAngles({0, 0, 90});
    auto& s = r.addComponent<Spliter>();
    step(Dt);
    // Each box centre, taken back into its own piece's frame, is the mesh offset (0.5, 0, 0),
    // whatever the piece's place, turn or the specimen's placement.
    expectNear(s.LocalCenter(), {0.5f, 0, 0});
}

TEST_F(SpliterLayoutTest, ParentCentreIsTheComponentsOwnPlace) {
    auto& holder = createObject("Holder");
    auto& r = createObject("Specimen", &holder);
    r.setLocalPosition({1, 2, 3});
    addPiece(r, {5, 0, 0});
    auto& s = r.addComponent<Spliter>();
    s.centerType = Spliter::CenterType::Parent;
    step(Dt);
    // The piece at (5, 0, 0) plays no part: the centre is the place of the object that carries the
    // Spliter.
    expectNear(s.LocalCenter(), {1, 2, 3});
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(SpliterLayoutTest, PieceOnTheCentreStaysWhereItIs) {
    // The pivot mean is about (0, 0.00000033, 0), so piece 2 lies less than a millionth from the
    // centre. Normalising so short a vector would still give a full unit direction and push the
    // piece out by 0.3.
    auto& s = buildSpecimen({{1, 0, 0}, {-1, 0, 0}, {0, 0.000001f, 0}});
    s.centerType = Spliter::CenterType::Pivot;
    step(Dt);
    s.SplitAll();
    advance(1.0, Dt);
    expectNear(pieces[2]->localPosition(), {0, 0.000001f, 0});
}

TEST_F(SpliterLayoutTest, EmptySpecimenReportsOnePieceWithAnErrorOnEveryRead) {
    auto& r = createObject("Specimen");
    auto& s = r.addComponent<Spliter>();
    step(Dt);
    const std::string error = "Number of child is <= 0. Set automatically to 1.";
    // How often the first frame reads the count is left open; only the text of the first error is
    // fixed here.
    auto errors = logTexts(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), error);
    clearLog();
    // The 1 is a substitute and not a piece. Nothing is remembered between reads, so two reads log
    // two errors.
    EXPECT_EQ(s.NumberOfSplittableChild(), 1);
    EXPECT_EQ(s.NumberOfSplittableChild(), 1);
    EXPECT_EQ(logTexts(LogLevel::Error), (std::vector<std::string>{error, error}));
    EXPECT_EQ(s.LastSplittedIndex(), -1);
}

TEST_F(SpliterLayoutTest, EmptySpecimenFailuresAreEngineErrorsNotCrashes) {
    auto& r = createObject("Specimen");
    auto& s = r.addComponent<Spliter>();
    step(Dt);
    // Both calls need a piece and there is none. The failure has to arrive as an EngineError that
    // a caller can catch, not as an access outside the list.
    EXPECT_THROW(s.SplitAll(), EngineError);
    EXPECT_THROW(s.GetLastSplittedChild(), EngineError);
    // The opening animation fails at its jump and still restores its setting and marks itself.
    s.fastForwardDuration = 0.7f;
    EXPECT_THROW(s.InitialSplitAnimation(), EngineError);
    // 0.7 differs from the usual 0.5, so this shows that the caller's value is put back and not a
    // default.
    EXPECT_EQ(s.fastForwardDuration, 0.7f);
    EXPECT_FALSE(s.doInitialSplitAnimation);
}

TEST_F(SpliterLayoutTest, FirstFrameSwitchesTheConnectorOffOrWarnsWithoutOne) {
    auto& s = buildSpecimen({{1, 0, 0}, {-1, 0, 0}});
    step(Dt);
    EXPECT_EQ(logTexts(LogLevel::Warning), std::vector<std::string>{"No dotted line found"});

    auto& r2 = createObject("Specimen2");
    addPiece(r2, {1, 0, 0});
    auto& line = createObject("Connector").addComponent<DrawDottedLine>();
    auto& s2 = r2.addComponent<Spliter>();
    // Assigned before the first frame, because that is when the Spliter looks for its connector
    // and switches its drawing off.
    s2.dottedLine = line;
    EXPECT_TRUE(line.updateDraw);
    // Drops the warning of the first specimen, so that the log checked below belongs to the second
    // one's first frame.
    clearLog();
    step(Dt);
    EXPECT_FALSE(line.updateDraw);
    EXPECT_TRUE(logTexts(LogLevel::Warning).empty());
    (void)s;
}

TEST_F(SpliterLayoutTest, GettersReportRestAndWorldPlacesAndTheLastPiece) {
    auto& s = buildSpecimen({{1, 0, 0}, {-1, 0, 0}});
    root->setLocalPosition({0, 10, 0});
    step(Dt);
    // The world place includes the root's shift of 10 in y; the rest place is local to the parent
    // and does not.
    expectNear(s.GetPositionOfSplitableElements(1), {-1, 10, 0});
    expectNear(s.GetInitialPositionOfSplitableElements(1), {-1, 0, 0});
    s.SplitNext();
    EXPECT_EQ(s.GetLastSplittedChild(), pieces[0]);
    // Two pieces have the indices 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(s.GetInitialPositionOfSplitableElements(2), EngineError);
}

TEST_F(SpliterLayoutTest, SceneDataNamesTheEnumerationsAndCurves) {
    auto& s = buildSpecimen({{1, 0, 0}});
    // The fields are set through their registered type information, from strings, so this fails if
    // an enumeration or curve name is missing from the registration.
    const TypeInfo& type = TypeRegistry::instance().get<Spliter>();
    type.findField("centerType")->set(s, Value("Pivot"), nullptr);
    type.findField("unsplitType")->set(s, Value("UnsplitAndHide"), nullptr);
    type.findField("splitMoveAnimation")->set(s, Value("easeInOutQuad"), nullptr);
    EXPECT_EQ(s.centerType, Spliter::CenterType::Pivot);
    EXPECT_EQ(s.unsplitType, Spliter::UnsplitType::UnsplitAndHide);
    EXPECT_EQ(s.splitMoveAnimation, EaseType::EaseInOutQuad);
}

} // namespace
} // namespace refit
