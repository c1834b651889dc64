#include "platform/gesture/TwistToRotate.h"

#include "gesture/GestureFixture.h"

#include <glm/gtc/quaternion.hpp>

namespace refit::test {
namespace {

class TwistToRotateTest : public GestureTest {};

// The angle between two rotations, degrees.
float between(const Quat& a, const Quat& b) {
    return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

TEST_F(TwistToRotateTest, TurnsAboutItsAxisByTheTwistsAngle) {
    struct Case {
        Vec3 axis;
        bool inWorld;
        float sensitivity;
        float from, to; // degrees of the line between the fingers
        float expected; // degrees about the axis
    };
    const Case cases[] = {
        {{0, 1, 0}, true, 1, 0, 30, 30},
        {{0, 1, 0}, true, 1, 30, -15, -45},
        {{0, 0, 2}, true, 2, 10, 20, 20},     // the axis need not be a unit vector
        {{1, 0, 0}, false, 1, 170, -170, 20}, // across the half turn
    };
    for (const Case& c : cases) {
        SceneObject& o = createObject("Piece");
        Quat start = quatFromEuler({0, 90, 0});
        o.setRotation(start);
        auto& g = o.addComponent<TwistToRotate>();
        g.axis = c.axis;
        g.axisInWorld = c.inWorld;
        g.sensitivity = c.sensitivity;
        fingers(twist(c.from));
        fingers(twist(c.to));
        fingers({});
        Vec3 axis = glm::normalize(c.axis);
        Quat expected = c.inWorld ? glm::angleAxis(glm::radians(c.expected), axis) * start
                                  : start * glm::angleAxis(glm::radians(c.expected), axis);
        EXPECT_NEAR(between(o.rotation(), expected), 0, 0.05f)
            << c.from << " -> " << c.to << " degrees";
        o.destroy();
        step();
    }
}

} // namespace
} // namespace refit::test
