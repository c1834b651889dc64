/*
 * Samples the easing curves directly, with no world or clock. The general tests walk one list of
 * curve types and check the ends, the size of the steps between samples and the symmetry of the
 * in-out curves; others compare single points and look for overshoot. The last test registers the
 * tween types and then turns names into curves, as scene data does.
 */
#include "platform/tween/Easing.h"
#include "platform/tween/RegisterTween.h"

#include "platform/scene/Reflection.h"

#include <gtest/gtest.h>

#include <string>

namespace refit {
namespace {

// Kept by hand: a curve that is missing here is skipped by the tests that loop over the list.
constexpr EaseType allTypes[] = {
    EaseType::Linear,           EaseType::EaseInQuad,    EaseType::EaseOutQuad,
    EaseType::EaseInOutQuad,    EaseType::EaseInCubic,   EaseType::EaseOutCubic,
    EaseType::EaseInOutCubic,   EaseType::EaseInQuart,   EaseType::EaseOutQuart,
    EaseType::EaseInOutQuart,   EaseType::EaseInQuint,   EaseType::EaseOutQuint,
    EaseType::EaseInOutQuint,   EaseType::EaseInSine,    EaseType::EaseOutSine,
    EaseType::EaseInOutSine,    EaseType::EaseInExpo,    EaseType::EaseOutExpo,
    EaseType::EaseInOutExpo,    EaseType::EaseInCirc,    EaseType::EaseOutCirc,
    EaseType::EaseInOutCirc,    EaseType::EaseInBack,    EaseType::EaseOutBack,
    EaseType::EaseInOutBack,    EaseType::EaseInElastic, EaseType::EaseOutElastic,
    EaseType::EaseInOutElastic, EaseType::EaseInBounce,  EaseType::EaseOutBounce,
    EaseType::EaseInOutBounce,  EaseType::Spring,
};

// Names the curves that may leave the range 0 to 1 between their ends. A curve not listed is held
// to that range, so a new one that overshoots has to be added.
bool overshoots(EaseType t) {
    switch (t) {
    case EaseType::EaseInBack:
    case EaseType::EaseOutBack:
    case EaseType::EaseInOutBack:
    case EaseType::EaseInElastic:
    case EaseType::EaseOutElastic:
    case EaseType::EaseInOutElastic:
    case EaseType::Spring:
        return true;
    default:
        return false;
    }
}

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndIsContinuous) {
    for (EaseType type : allTypes) {
        SCOPED_TRACE(easeTypeName(type));
        // Compared exactly, since a rounding error at the end would leave a tween beside its
        // destination. Times outside 0 to 1 give the value of the nearer end.
        EXPECT_EQ(ease(type, 0), 0);
        EXPECT_EQ(ease(type, 1), 1);
        EXPECT_EQ(ease(type, -3), 0);
        EXPECT_EQ(ease(type, 7), 1);
        // No jumps: neighbouring samples stay close (the steepest curves here move by well
        // under 0.1 per thousandth near their steepest point).
        float previous = 0;
        // Starts at 1 because previous already holds the value at time 0, so the first step is
        // checked too.
        for (int i = 1; i <= 1000; ++i) {
            float v = ease(type, i / 1000.0f);
            EXPECT_LT(std::abs(v - previous), 0.1f) << "at " << i / 1000.0f;
            if (!overshoots(type)) {
                EXPECT_GE(v, -1e-6f);
                EXPECT_LE(v, 1 + 1e-6f);
            }
            previous = v;
        }
    }
}

TEST(Easing, KnownValues) {
    struct Case {
        EaseType type;
        float t;
        float expected;
    };
    // The numbers follow from the usual formulas: ease-out cubic at 0.5 is 1 - 0.5^3 = 0.875,
    // ease-in expo is 2^-5 = 0.03125, ease-out sine at a third is sin 30° = 0.5, and the bounce
    // first touches 1 at 1/2.75.
    const Case cases[] = {
        {EaseType::Linear, 0.25f, 0.25f},
        {EaseType::EaseInQuad, 0.5f, 0.25f},
        {EaseType::EaseOutQuad, 0.5f, 0.75f},
        {EaseType::EaseInCubic, 0.5f, 0.125f},
        {EaseType::EaseOutCubic, 0.5f, 0.875f},
        {EaseType::EaseInQuart, 0.5f, 0.0625f},
        {EaseType::EaseInQuint, 0.5f, 0.03125f},
        {EaseType::EaseOutExpo, 0.5f, 0.96875f},
        {EaseType::EaseInExpo, 0.5f, 0.03125f},
        {EaseType::EaseOutSine, 1.0f / 3, 0.5f},
        {EaseType::EaseInOutSine, 0.25f, 0.1464466f},
        {EaseType::EaseOutBounce, 1 / 2.75f, 1.0f},
    };
    for (auto& c : cases)
        EXPECT_NEAR(ease(c.type, c.t), c.expected, 1e-5f) << easeTypeName(c.type) << " at " << c.t;
}

TEST(Easing, InOutCurvesAreSymmetricAboutTheMiddle) {
    for (EaseType type : allTypes) {
        std::string name = easeTypeName(type);
        // Curves are picked by name, so a new in-out curve in the list is covered without a change
        // here.
        if (name.find("InOut") == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        EXPECT_NEAR(ease(type, 0.5f), 0.5f, 1e-5f);
        // Points mirrored about the middle add up to 1: the quadratic curve gives 0.02 at 0.1 and
        // 0.98 at 0.9.
        for (float t : {0.1f, 0.2f, 0.35f, 0.45f})
            EXPECT_NEAR(ease(type, t) + ease(type, 1 - t), 1.0f, 1e-4f);
    }
}

TEST(Easing, BackAndSpringOvershoot) {
    // Both start on the failing side of their checks, so a sample has to move them past the
    // limits.
    float lowest = 1, highest = 0;
    for (int i = 0; i <= 100; ++i) {
        lowest = std::min(lowest, ease(EaseType::EaseInBack, i / 100.0f));
        highest = std::max(highest, ease(EaseType::EaseOutBack, i / 100.0f));
    }
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GT(highest, 1.05f);
    float springHigh = 0;
    for (int i = 0; i <= 100; ++i)
        springHigh = std::max(springHigh, ease(EaseType::Spring, i / 100.0f));
    EXPECT_GT(springHigh, 1.0f);
}

TEST(Easing, SceneDataNamesEveryCurve) {
    // There is no world fixture here, so the test registers the tween types itself before it
    // converts names.
    registerTween(TypeRegistry::instance());
    for (EaseType type : allTypes) {
        Value v(std::string(easeTypeName(type)));
        EXPECT_EQ(ValueTraits<EaseType>::fromValue(v, nullptr), type) << easeTypeName(type);
    }
    // A literal name is tried as well, because the loop takes its names from easeTypeName and
    // could not notice if a spelling changed on both sides.
    EXPECT_EQ(ValueTraits<EaseType>::fromValue(Value("easeInOutQuad"), nullptr),
              EaseType::EaseInOutQuad);
    // An unknown name must raise an error and not fall back to some curve.
    EXPECT_THROW(ValueTraits<EaseType>::fromValue(Value("easeSideways"), nullptr), ConversionError);
}

} // namespace
} // namespace refit
