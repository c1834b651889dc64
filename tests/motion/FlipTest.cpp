#include "motion/Flip.h"

#include "motion/MotionTest.h"

namespace refit::test {
namespace {

class FlipTest : public MotionTest {};

TEST_F(FlipTest, AQuarterTurnAboutTheOwnXAxisMostlyAtTheStart) {
    auto& o = createObject("Card");
    // Turned about y first, so that its own x axis is not the world's.
    const Quat start = turn(40, {0, 1, 0});
    o.setRotation(start);
    auto& flip = o.addComponent<Flip>();
    flip.duration = 2;
    flip.FlipSceneObject();

    advance(0.5, 0.025f);
    const float early = degreesBetween(o.rotation(), start);
    EXPECT_GT(early, 60.0f); // exponential ease-out: most of the turn in the first quarter
    EXPECT_LT(early, 90.0f);

    advance(1.6, 0.025f);
    EXPECT_ROTATION_NEAR(o.rotation(), start * turn(90, {1, 0, 0}), 0.01f);
    // The own x axis stayed where it was: the turn was about it.
    EXPECT_VEC3_NEAR(o.right(), start * Vec3(1, 0, 0), 1e-5f);
}

TEST_F(FlipTest, FourFlipsComeBackToTheStart) {
    auto& o = createObject("Card");
    const Quat start = turn(25, {0, 0, 1});
    o.setRotation(start);
    auto& flip = o.addComponent<Flip>();
    flip.duration = 0.25f;
    for (int i = 1; i <= 4; ++i) {
        flip.FlipSceneObject();
        advance(0.3, 0.025f);
        EXPECT_ROTATION_NEAR(o.rotation(), start * turn(90.0f * static_cast<float>(i), {1, 0, 0}),
                             0.01f);
    }
    EXPECT_ROTATION_NEAR(o.rotation(), start, 0.01f);
}

TEST_F(FlipTest, SceneWiringReachesTheOperationByName) {
    auto& o = createObject("Card");
    auto& flip = o.addComponent<Flip>();
    const TypeInfo& type = TypeRegistry::instance().get<Flip>();
    ASSERT_NE(type.findOperation("FlipSceneObject", {}), nullptr);
    type.findOperation("FlipSceneObject", {})->invoke(flip, {}, nullptr);
    advance(0.6, 0.025f);
    EXPECT_ROTATION_NEAR(o.rotation(), turn(90, {1, 0, 0}), 0.01f);
}

} // namespace
} // namespace refit::test
