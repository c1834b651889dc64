/*
 * Runs a DottedLineDrawer inside a test world and checks its dot layout, dot size, request
 * lifetime, lookup and refusal of bad input. The fixture puts one drawer on an object, and the
 * tests compare two views of its state: the positions in dots() and the active child objects
 * gathered by shownDots(). Lines go in directly through drawLine() or through the static
 * request(), which needs an active drawer in the world. Dots vanish when a fixed step runs, so the
 * lifetime test controls time with step().
 */
#include "platform/lines/DottedLineDrawer.h"
#include "platform/lines/RegisterLines.h"

#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace refit {
namespace {

class DottedLineDrawerTest : public test::WorldTest {
protected:
    // The type is registered before the component is added. The fixed step is pinned to 0.02 s
    // because the lifetime test counts its frames against that value.
    DottedLineDrawerTest() {
        registerLines(TypeRegistry::instance());
        world->time().fixedDeltaTime = 0.02f;
        holder = &createObject("Lines");
        drawer = &holder->addComponent<DottedLineDrawer>();
    }
    // The dot objects that show, in pool order.
    std::vector<SceneObject*> shownDots() const {
        // Dots a shorter line does not need stay as inactive children, so this list can be shorter
        // than childCount().
        std::vector<SceneObject*> out;
        for (auto& c : holder->children())
            if (c->activeSelf())
                out.push_back(c.get());
        return out;
    }
    SceneObject* holder = nullptr;
    DottedLineDrawer* drawer = nullptr;
};

TEST_F(DottedLineDrawerTest, LaysEvenlySpacedDotsAsMeshObjectsFromStartToEnd) {
    struct Case {
        Vec3 start, end;
        float spacing;
        std::size_t dots;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.1f, 0, 0}, 0.01f, 11},   // the spacing divides the line
        {{0, 1, 0}, {0, 1, 0.106f}, 0.01f, 12}, // 10.6 spacings: 11 equal intervals
        {{1, 1, 1}, {1, 1, 1}, 0.01f, 1},       // a point
        {{0, 0, 0}, {0, 0.001f, 0}, 0.01f, 2},  // shorter than one spacing: both ends
    };
    // One drawer serves all cases in turn, so each line must also replace the one before: going
    // from 12 dots to 1 has to hide 11 children.
    for (auto& c : cases) {
        SCOPED_TRACE(c.dots);
        drawer->setSpacing(c.spacing);
        drawer->drawLine(c.start, c.end);
        const auto& dots = drawer->dots();
        ASSERT_EQ(dots.size(), c.dots);
        // The ends must match exactly, while the spacing only has to be even: 0.106 over 11
        // intervals gives about 0.00964 instead of the requested 0.01.
        EXPECT_EQ(dots.front(), c.start);
        EXPECT_EQ(dots.back(), c.end);
        for (std::size_t i = 1; i + 1 < dots.size(); ++i)
            EXPECT_NEAR(glm::distance(dots[i - 1], dots[i]), glm::distance(dots[i], dots[i + 1]),
                        1e-6f);
        auto shown = shownDots();
        ASSERT_EQ(shown.size(), c.dots);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(glm::distance(shown[i]->position(), dots[i]), 0.0f, 1e-6f);
            auto* renderer = shown[i]->getComponent<MeshRenderer>();
            ASSERT_NE(renderer, nullptr);
            ASSERT_NE(renderer->mesh(), nullptr);
            EXPECT_EQ(renderer->mesh(), shown[0]->getComponent<MeshRenderer>()->mesh());
            EXPECT_EQ(renderer->sharedMaterial(),
                      shown[0]->getComponent<MeshRenderer>()->sharedMaterial());
        }
    }
    // The shorter lines reused the first line's objects.
    EXPECT_EQ(holder->childCount(), 12u);
}

TEST_F(DottedLineDrawerTest, DotsHaveTheirWorldSizeUnderAScaledDrawer) {
    // For a world size of 0.01 under this uneven scale, a dot's local scale has to come out as
    // (0.005, 0.0025, 0.02).
    holder->setLocalScale({2, 4, 0.5f});
    drawer->setDotSize(0.01f);
    drawer->drawLine({0, 0, 0}, {0.05f, 0, 0});
    for (SceneObject* dot : shownDots()) {
        Vec3 s = dot->lossyScale();
        EXPECT_NEAR(s.x, 0.01f, 1e-7f);
        EXPECT_NEAR(s.y, 0.01f, 1e-7f);
        EXPECT_NEAR(s.z, 0.01f, 1e-7f);
    }
}

TEST_F(DottedLineDrawerTest, ARequestLastsUntilTheNextFixedStep) {
    // The accumulator goes 0.01, 0.015, 0.025, so it passes the 0.02 step only in the third frame.
    step(0.01f); // half a fixed step in the accumulator
    drawer->drawLine({0, 0, 0}, {0.02f, 0, 0});
    step(0.005f); // no fixed step this frame
    EXPECT_EQ(drawer->dots().size(), 3u);
    EXPECT_EQ(shownDots().size(), 3u);
    step(0.01f); // a fixed step runs
    EXPECT_TRUE(drawer->dots().empty());
    EXPECT_TRUE(shownDots().empty());
}

TEST_F(DottedLineDrawerTest, FoundThroughTheWorldAndAMissingDrawerIsAWarning) {
    EXPECT_EQ(DottedLineDrawer::instance(*world), drawer);
    EXPECT_TRUE(DottedLineDrawer::request(*world, {0, 0, 0}, {0, 0.01f, 0}));
    EXPECT_EQ(drawer->dots().size(), 2u);

    // An inactive holder hides its drawer from the lookup. The two failing requests may leave just
    // one warning between them, so the call that passes false must add none.
    holder->setActive(false);
    EXPECT_EQ(DottedLineDrawer::instance(*world), nullptr);
    EXPECT_FALSE(DottedLineDrawer::request(*world, {0, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(DottedLineDrawer::request(*world, {0, 0, 0}, {1, 0, 0}, false));
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
    EXPECT_EQ(logTexts(LogLevel::Warning),
              std::vector<std::string>{"DottedLineDrawer: no dotted-line drawer in the loaded "
                                       "scenes; the line is not drawn"});
}

TEST_F(DottedLineDrawerTest, BadRequestsAndSettingsAreRefusedSafely) {
    // The cap must widen the intervals rather than cut the line short, as the last dot still lands
    // on the end point.
    drawer->drawLine({0, 0, 0}, {1000, 0, 0}); // a hundred thousand spacings
    EXPECT_EQ(drawer->dots().size(), static_cast<std::size_t>(DottedLineDrawer::MaxDots));
    EXPECT_EQ(drawer->dots().back(), Vec3(1000, 0, 0));

    // The capped line is still showing here, so the empty lists prove that a refused request also
    // clears old dots. Two refusals, one warning: the message is not repeated.
    drawer->drawLine({0, 0, 0}, {std::nanf(""), 0, 0});
    drawer->drawLine({0, INFINITY, 0}, {0, 0, 0});
    EXPECT_TRUE(drawer->dots().empty());
    EXPECT_TRUE(shownDots().empty());
    EXPECT_EQ(logTexts(LogLevel::Warning),
              std::vector<std::string>{"DottedLineDrawer::drawLine(): \"Lines\": the end points "
                                       "are not finite numbers; no dots laid"});

    const TypeInfo& type = TypeRegistry::instance().get<DottedLineDrawer>();
    // NaN compares false with everything, so a plain "value <= 0" check would let it through.
    for (float bad : {0.0f, -0.5f, std::nanf("")}) {
        EXPECT_THROW(type.findField("spacing")->set(*drawer, Value(bad), nullptr), ConversionError);
        EXPECT_THROW(type.findField("dotSize")->set(*drawer, Value(bad), nullptr), ConversionError);
    }
    EXPECT_EQ(drawer->spacing(), 0.01f);
    EXPECT_EQ(drawer->dotSize(), 0.004f);
}

} // namespace
} // namespace refit
