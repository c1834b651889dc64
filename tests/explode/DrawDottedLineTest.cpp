/*
 * Checks two ways of joining a pair of points: a connector that has a separate drawer lay dots
 * between them, and a plain line that hands both ends to a line renderer. Each test changes
 * points, anchors or switches, steps the world and only then reads the dots or positions, because
 * the results are brought up to date as frames pass. The drawer sits on an object of its own, so
 * one test can remove it while the connector stays. Log texts are compared as whole lists, which
 * also catches repeated messages.
 */
#include "explode/DrawDottedLine.h"
#include "explode/Line.h"
#include "platform/lines/DottedLineDrawer.h"
#include "platform/render/LineRenderer.h"

#include "explode/ExplodeTest.h"

#include <string>

namespace refit {
namespace {

// Sets up a drawer and a connector on separate objects, with no anchors assigned; the tests that
// need anchors create them.
class DrawDottedLineTest : public test::ExplodeTest {
protected:
    DrawDottedLineTest() {
        drawer = &createObject("Dots").addComponent<DottedLineDrawer>();
        drawer->setSpacing(0.1f);
        line = &createObject("Connector").addComponent<DrawDottedLine>();
    }
    DottedLineDrawer* drawer = nullptr;
    DrawDottedLine* line = nullptr;
};

TEST_F(DrawDottedLineTest, WithoutAnchorsDrawsTheAuthoredPointsEveryFrame) {
    line->pointA = {0, 0, 0};
    line->pointB = {1, 0, 0};
    for (int i = 0; i < 5; ++i) {
        step(0.01f);
        // A length of 1 at spacing 0.1 has ten gaps, hence eleven dots with both ends included.
        // The count must hold in each of the five frames, so dots from earlier frames may not pile
        // up.
        ASSERT_EQ(drawer->dots().size(), 11u);
        EXPECT_EQ(drawer->dots().front(), Vec3(0, 0, 0));
        EXPECT_EQ(drawer->dots().back(), Vec3(1, 0, 0));
    }
    EXPECT_EQ(line->pointA, Vec3(0, 0, 0));
    EXPECT_EQ(line->pointB, Vec3(1, 0, 0));
}

TEST_F(DrawDottedLineTest, SecondEndFollowsAMovingAnchorAndADestroyedOneLeavesItsPlace) {
    auto& a = createObject("A");
    auto& b = createObject("B");
    a.setLocalPosition({0, 1, 0});
    line->transformPointA = a;
    line->transformPointB = b;
    for (int i = 1; i <= 4; ++i) {
        // The anchor moves in quarters, from x = 0.25 to x = 1, and the last dot must match it
        // within the same step, without lagging a frame.
        b.setLocalPosition({0.25f * static_cast<float>(i), 1, 0});
        step(0.01f);
        EXPECT_EQ(drawer->dots().front(), Vec3(0, 1, 0));
        EXPECT_EQ(drawer->dots().back(), b.position());
        EXPECT_EQ(line->pointB, b.position());
    }
    b.destroy();
    step(0.01f);
    // The second step shows that the end stays at the anchor's last place, (1, 1, 0), and does not
    // fall back to an older or zero point on a later frame.
    step(0.01f);
    EXPECT_EQ(line->pointB, Vec3(1, 1, 0));
    EXPECT_EQ(drawer->dots().back(), Vec3(1, 1, 0));
}

TEST_F(DrawDottedLineTest, SwitchedOffTheDotsGoAtTheDrawersNextFixedStep) {
    line->pointB = {0.5f, 0, 0};
    step(0.01f);
    EXPECT_FALSE(drawer->dots().empty());
    line->UpdateDraw(false);
    step(0.005f); // no fixed step yet: the last request still shows
    EXPECT_FALSE(drawer->dots().empty());
    // This longer step has to contain the drawer's fixed step, while the 0.005 before it must not;
    // changing either length can break the test.
    step(0.02f);
    EXPECT_TRUE(drawer->dots().empty());
    stepFrames(3, 0.02f);
    EXPECT_TRUE(drawer->dots().empty());
}

TEST_F(DrawDottedLineTest, WithoutADrawerItWarnsOnceNotEveryFrame) {
    drawer->sceneObject().destroy();
    stepFrames(10, 0.01f);
    EXPECT_EQ(logTexts(LogLevel::Warning),
              std::vector<std::string>{"DottedLineDrawer: no dotted-line drawer in the loaded "
                                       "scenes; the line is not drawn"});
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

// Joins the connector to an exploding specimen: the spliter switches the line on and supplies its
// ends, while before the first split no dots may show.
TEST_F(DrawDottedLineTest, SpliterAnchorsTheLineOnThePieceItJumpsTo) {
    auto& spliter = buildSpecimen(fivePieces());
    auto& anchor = createObject("RestPlace");
    line->transformPointA = anchor;
    spliter.dottedLine = *line;
    // The root is moved after the specimen is built, so the first dot must be the piece's rest
    // place carried along by the root, (0, 0, 1) plus its local position, and not the bare local
    // one.
    root->setLocalPosition({0, 0, 1});
    step(Dt);
    EXPECT_FALSE(line->updateDraw);
    step(Dt);
    EXPECT_TRUE(drawer->dots().empty());

    spliter.Split(0);
    advance(1.0, Dt);
    EXPECT_TRUE(line->updateDraw);
    ASSERT_FALSE(drawer->dots().empty());
    EXPECT_NEAR(glm::distance(drawer->dots().front(), Vec3(0, 0, 1) + fivePieces()[0]), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::distance(drawer->dots().back(), pieces[0]->position()), 0.0f, 1e-5f);
}

class LineTest : public test::ExplodeTest {};

// Adding the line also brings a renderer to the same object. Later steps move one end, then point
// both ends at one object, which must still give two positions, now equal.
TEST_F(LineTest, KeepsTheRendererOnBothEndsAndAddsOne) {
    auto& holder = createObject("Line");
    auto& l = holder.addComponent<Line>();
    auto* renderer = holder.getComponent<LineRenderer>();
    ASSERT_NE(renderer, nullptr);
    auto& a = createObject("A");
    auto& b = createObject("B");
    l.position1 = a;
    l.position2 = b;
    b.setLocalPosition({0, 2, 0});
    step();
    EXPECT_EQ(renderer->positions(), (std::vector<Vec3>{{0, 0, 0}, {0, 2, 0}}));
    a.setLocalPosition({1, 1, 1});
    step();
    EXPECT_EQ(renderer->positions(), (std::vector<Vec3>{{1, 1, 1}, {0, 2, 0}}));
    l.position2 = a;
    step();
    EXPECT_EQ(renderer->positions(), (std::vector<Vec3>{{1, 1, 1}, {1, 1, 1}}));
}

// With one end missing, five frames must leave the renderer without positions and log a single
// error.
TEST_F(LineTest, MissingEndLeavesTheLineAndSaysSoOnce) {
    auto& holder = createObject("Line");
    auto& l = holder.addComponent<Line>();
    auto& a = createObject("A");
    l.position1 = a;
    stepFrames(5);
    EXPECT_TRUE(holder.getComponent<LineRenderer>()->positions().empty());
    EXPECT_EQ(logTexts(LogLevel::Error),
              std::vector<std::string>{"Line.onFrame: \"Line\": position2 is not set; the line "
                                       "is left as it was"});
}

} // namespace
} // namespace refit
