#include "motion/Rotate.h"

#include "motion/MotionTest.h"

namespace refit::test {
namespace {

class RotateTest : public MotionTest {};

TEST_F(RotateTest, SpinsFiveDegreesASecondAboutItsOwnUpUnlessTheScreenIsPressed) {
    auto& o = createObject("Spinner");
    o.addComponent<Rotate>();
    advance(1.0);
    EXPECT_ROTATION_NEAR(o.rotation(), turn(5, {0, 1, 0}), 0.05f);

    // Pressed (a touch holds the primary button too): no turn.
    const Quat held = o.rotation();
    input().pointerDown({100, 100});
    advance(1.0);
    EXPECT_ROTATION_NEAR(o.rotation(), held, 1e-3f);
    input().touchDown(0, {50, 50});
    input().pointerUp({100, 100});
    advance(0.5);
    EXPECT_ROTATION_NEAR(o.rotation(), held, 1e-3f);

    input().touchUp(0);
    advance(1.0);
    EXPECT_ROTATION_NEAR(o.rotation(), turn(10, {0, 1, 0}), 0.1f);
}

TEST_F(RotateTest, EnablingPutsTheObjectBackToNoRotationInTheWorld) {
    auto& parent = createObject("Tilted");
    parent.setRotation(turn(30, {0, 0, 1}));
    auto& o = createObject("Spinner", &parent);
    o.setLocalRotation(turn(70, {1, 0, 0}));
    auto& rotate = o.addComponent<Rotate>();
    EXPECT_ROTATION_NEAR(o.rotation(), Quat(1, 0, 0, 0), 1e-3f);

    advance(2.0);
    // After the reset its own up is the world up, whatever the parent; the spin is about it.
    EXPECT_ROTATION_NEAR(o.rotation(), turn(10, {0, 1, 0}), 0.1f);
    rotate.setEnabled(false);
    o.setRotation(turn(45, {1, 1, 0}));
    rotate.setEnabled(true);
    EXPECT_ROTATION_NEAR(o.rotation(), Quat(1, 0, 0, 0), 1e-3f);
}

} // namespace
} // namespace refit::test
