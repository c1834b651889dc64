/*
 * Registers the motion behaviours before a test body can add one, and supplies rotation and vector
 * comparisons as macros, so that a failure is reported at the line of the test.
 */
#pragma once
// The headless world with the motion behaviours registered, and rotation comparisons.

#include "motion/RegisterMotion.h"
#include "platform/input/Input.h"
#include "platform/scene/Reflection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace refit::test {

class MotionTest : public WorldTest {
protected:
    MotionTest() { registerMotion(TypeRegistry::instance()); }
    Input& input() { return Input::of(*world); }
};

// The angle in degrees between two rotations.
inline float degreesBetween(const Quat& a, const Quat& b) {
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    // The dot product is the cosine of half the angle: 0.7071 gives 45 degrees, doubled to 90.
    // Rounding can lift it just above 1, where acos would return NaN.
    return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

// The axis may have any length except zero.
inline Quat turn(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

#define EXPECT_ROTATION_NEAR(actual, expected, degrees)                                            \
    EXPECT_LT(::refit::test::degreesBetween((actual), (expected)), (degrees))

// Copies both vectors first, so each of these arguments is evaluated once.
#define EXPECT_VEC3_NEAR(actual, expected, tolerance)                                              \
    do {                                                                                           \
        const ::refit::Vec3 a_ = (actual), e_ = (expected);                                        \
        EXPECT_NEAR(a_.x, e_.x, tolerance);                                                        \
        EXPECT_NEAR(a_.y, e_.y, tolerance);                                                        \
        EXPECT_NEAR(a_.z, e_.z, tolerance);                                                        \
    } while (0)

} // namespace refit::test
