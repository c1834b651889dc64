/*
 * Checks that a curve sampled at odd times, NaN and the infinities among them, still gives one
 * value, and that a clip time stays between 0 and the clip's length, looping or not.
 */
#include "platform/anim/AnimationClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace refit {
namespace {

// Curves are given times from clocks, speeds and files: none may read past the keys.
TEST(AnimationCurve, AnyTimeLandsOnOrBetweenTheKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve sorted;
    sorted.keys = {{0, {0}}, {1, {10}}, {2, {20}}};
    AnimationCurve unsorted;
    // With keys out of order and one key time NaN, the loop over this curve asks only for one
    // component back, not for a particular value.
    unsorted.keys = {{0, {0}}, {5, {50}}, {nan, {-1}}, {1, {10}}};
    struct Case {
        const AnimationCurve* curve;
        float time;
        float expected;
    };
    // NaN lands on the first key and times beyond either end on the nearest one; 1.5 lies halfway
    // between 10 and 20, giving 15.
    for (const Case& c : {Case{&sorted, nan, 0}, Case{&sorted, inf, 20}, Case{&sorted, -inf, 0},
                          Case{&sorted, 1e30f, 20}, Case{&sorted, 1.5f, 15}}) {
        SCOPED_TRACE(c.time);
        std::vector<float> v = c.curve->sample(c.time);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_FLOAT_EQ(v[0], c.expected);
    }
    for (float t : {nan, 0.5f, 0.99f, 3.0f}) {
        std::vector<float> v = unsorted.sample(t);
        ASSERT_EQ(v.size(), 1u);
    }
}

TEST(AnimationClip, ClipTimeOfAnyNormalisedTimeIsInsideTheClip) {
    for (bool loop : {false, true}) {
        AnimationClip clip;
        clip.length = 2;
        clip.loop = loop;
        for (float t : {std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 0.25f}) {
            float c = clip.clipTime(t);
            // NaN fails both comparisons, so a NaN result is caught here too.
            EXPECT_TRUE(c >= 0 && c <= 2) << "loop " << loop << ", time " << t << ": " << c;
        }
    }
}

} // namespace
} // namespace refit
