#include "motion/LookAtObject.h"

#include "motion/MotionTest.h"

namespace refit::test {
namespace {

class LookAtObjectTest : public MotionTest {};

TEST_F(LookAtObjectTest, TheForwardAxisPointsAwayFromTheTargetWithTheTargetsUp) {
    struct Case {
        Vec3 target;
        Quat targetRotation;
    };
    const Case cases[] = {
        // Straight in front along world z.
        {{0, 0, 3}, Quat(1, 0, 0, 0)},
        {{2, 1, -4}, Quat(1, 0, 0, 0)},
        // A target rolled about z: its up becomes the label's up.
        {{0, 0, -5}, turn(30, {0, 0, 1})},
        {{-3, 0, 0}, turn(90, {1, 0, 0}) * turn(10, {0, 1, 0})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        auto& target = createObject("Camera");
        target.setPosition(c.target);
        target.setRotation(c.targetRotation);
        auto& label = createObject("Label");
        label.addComponent<LookAtObject>().lookAtObject = target;
        step();
        const Vec3 away = glm::normalize(label.position() - c.target);
        EXPECT_VEC3_NEAR(label.forward(), away, 1e-5f);
        // The label's up lies in the plane of the target's up and the forward axis.
        EXPECT_NEAR(glm::dot(label.right(), target.up()), 0.0f, 1e-5f);
        EXPECT_GE(glm::dot(label.up(), target.up()), 0.0f);
        target.destroy();
        label.destroy();
        step();
    }
}

TEST_F(LookAtObjectTest, WithoutATargetTheRotationStays) {
    auto& label = createObject("Label");
    const Quat start = turn(50, {1, 0, 0});
    label.setRotation(start);
    auto& look = label.addComponent<LookAtObject>();
    step();
    EXPECT_ROTATION_NEAR(label.rotation(), start, 1e-4f);

    auto& target = createObject("Camera");
    look.lookAtObject = target;
    step(); // same position: no direction
    EXPECT_ROTATION_NEAR(label.rotation(), start, 1e-4f);
    target.destroy();
    stepFrames(2);
    EXPECT_ROTATION_NEAR(label.rotation(), start, 1e-4f);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace
} // namespace refit::test
