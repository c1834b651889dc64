/*
 * Turns an elapsed fraction into an eased one with closed-form formulas, and ties each curve to
 * its scene-data name. ease() first settles everything outside the open interval 0..1, so the
 * formulas below it need not be exact at the ends. Most families are built from an in curve: the
 * out form is 1 - in(1 - t), and inOut() joins two half-size copies. The name table further down
 * is expanded twice, once for easeTypeName() and once for registerEaseTypes(), so both directions
 * share one list. Nothing here keeps state.
 */
#include "platform/tween/Easing.h"

#include "platform/scene/Reflection.h"

#include <cmath>
#include <numbers>

namespace refit {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Four parabolas that each reach 1 where they meet, so the curve has no jumps. The constants
// belong together: n is d squared (2.75 * 2.75 = 7.5625), so n * t * t is 1 at t = 1 / d. At t = 2
// / d the second arc gives 7.5625 * (0.5 / 2.75)^2 + 0.75 = 0.25 + 0.75 = 1. Changing one constant
// alone breaks the joins.
float outBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    // Last arc: at t = 1 it gives 0.015625 + 0.984375 = 1.
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out curves made of an in curve over the first half and its mirror over the second.
template <class In>
float inOut(float t, In in) {
    // The callable sees arguments in 0..1 in both halves and must give 1 at 1, or the halves do
    // not meet at 0.5. With a quadratic, t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 -
    // 0.125 = 0.875.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

// Repeated multiplication for small whole exponents; n = 0 gives 1.
float power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i)
        r *= t;
    return r;
}

// Negative until t = s / (s + 1), about 0.63, which is the pull backwards; the lowest point is
// about -0.1 near t = 0.42. At t = 1 the bracket is (s + 1) - s = 1, so the curve arrives at 1.
float inBack(float t) {
    constexpr float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}

// The offset 1.075 is the end plus a quarter of the period, so at t = 1 the sine is at -1 and the
// result is 1. At t = 0 a remainder of about -0.0005 is left, which ease() hides by answering 0
// itself.
float inElastic(float t) {
    // A sine of period 0.3 under a rising exponential envelope.
    return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1.075f) * (2 * Pi) / 0.3f);
}

} // namespace

// The range is checked before the curve is chosen, which also keeps the square roots of the
// circular curves from seeing negative arguments. Results may leave 0..1 for the back, elastic and
// spring curves, so callers must not assume a bounded value.
float ease(EaseType type, float t) {
    // Written as a negation so that not-a-number gives 0 as well.
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    switch (type) {
    case EaseType::Linear:
        return t;
    case EaseType::EaseInQuad:
        return power(t, 2);
    case EaseType::EaseOutQuad:
        // The in curve turned about the centre: t = 0.25 gives 1 - 0.75 * 0.75 = 0.4375, fast
        // first and slow at the end.
        return 1 - power(1 - t, 2);
    case EaseType::EaseInOutQuad:
        return inOut(t, [](float x) { return power(x, 2); });
    case EaseType::EaseInCubic:
        return power(t, 3);
    case EaseType::EaseOutCubic:
        return 1 - power(1 - t, 3);
    case EaseType::EaseInOutCubic:
        return inOut(t, [](float x) { return power(x, 3); });
    case EaseType::EaseInQuart:
        return power(t, 4);
    case EaseType::EaseOutQuart:
        return 1 - power(1 - t, 4);
    case EaseType::EaseInOutQuart:
        return inOut(t, [](float x) { return power(x, 4); });
    case EaseType::EaseInQuint:
        return power(t, 5);
    case EaseType::EaseOutQuint:
        return 1 - power(1 - t, 5);
    case EaseType::EaseInOutQuint:
        return inOut(t, [](float x) { return power(x, 5); });
    case EaseType::EaseInSine:
        return 1 - std::cos(t * Pi / 2);
    case EaseType::EaseOutSine:
        return std::sin(t * Pi / 2);
    case EaseType::EaseInOutSine:
        return (1 - std::cos(t * Pi)) / 2;
    case EaseType::EaseInExpo:
        // Tends to 2^-10, about 0.001, as t nears 0, not to 0; the check at the top supplies the
        // exact start. EaseOutExpo falls short of 1 by the same amount.
        return std::pow(2.0f, 10 * (t - 1));
    case EaseType::EaseOutExpo:
        return 1 - std::pow(2.0f, -10 * t);
    case EaseType::EaseInOutExpo:
        return inOut(t, [](float x) { return x > 0 ? std::pow(2.0f, 10 * (x - 1)) : 0.0f; });
    case EaseType::EaseInCirc:
        return 1 - std::sqrt(1 - t * t);
    case EaseType::EaseOutCirc:
        return std::sqrt(1 - power(1 - t, 2));
    case EaseType::EaseInOutCirc:
        return inOut(t, [](float x) { return 1 - std::sqrt(1 - x * x); });
    case EaseType::EaseInBack:
        return inBack(t);
    case EaseType::EaseOutBack:
        return 1 - inBack(1 - t);
    case EaseType::EaseInOutBack:
        return inOut(t, inBack);
    case EaseType::EaseInElastic:
        return inElastic(t);
    case EaseType::EaseOutElastic:
        return 1 - inElastic(1 - t);
    case EaseType::EaseInOutElastic:
        return inOut(t, inElastic);
    case EaseType::EaseInBounce:
        // The bounce is defined from its out form, so here the in curve is the mirrored one.
        return 1 - outBounce(1 - t);
    case EaseType::EaseOutBounce:
        return outBounce(t);
    case EaseType::EaseInOutBounce:
        return inOut(t, [](float x) { return 1 - outBounce(1 - x); });
    case EaseType::Spring:
        // A damped oscillation about the end that starts at 0 and settles exactly on 1.
        return 1 - (1 - t) * std::exp(-4 * t) * std::cos(5 * Pi * t);
    }
    // Reached when the value matches no enumerator, such as one cast from an integer; it then
    // moves linearly, in line with the name easeTypeName() returns.
    return t;
}

// The scene-data names, in the order of the enumeration.
#define REFIT_EASE_TYPES(X)                                                                        \
    X("linear", Linear)                                                                            \
    X("easeInQuad", EaseInQuad)                                                                    \
    X("easeOutQuad", EaseOutQuad)                                                                  \
    X("easeInOutQuad", EaseInOutQuad)                                                              \
    X("easeInCubic", EaseInCubic)                                                                  \
    X("easeOutCubic", EaseOutCubic)                                                                \
    X("easeInOutCubic", EaseInOutCubic)                                                            \
    X("easeInQuart", EaseInQuart)                                                                  \
    X("easeOutQuart", EaseOutQuart)                                                                \
    X("easeInOutQuart", EaseInOutQuart)                                                            \
    X("easeInQuint", EaseInQuint)                                                                  \
    X("easeOutQuint", EaseOutQuint)                                                                \
    X("easeInOutQuint", EaseInOutQuint)                                                            \
    X("easeInSine", EaseInSine)                                                                    \
    X("easeOutSine", EaseOutSine)                                                                  \
    X("easeInOutSine", EaseInOutSine)                                                              \
    X("easeInExpo", EaseInExpo)                                                                    \
    X("easeOutExpo", EaseOutExpo)                                                                  \
    X("easeInOutExpo", EaseInOutExpo)                                                              \
    X("easeInCirc", EaseInCirc)                                                                    \
    X("easeOutCirc", EaseOutCirc)                                                                  \
    X("easeInOutCirc", EaseInOutCirc)                                                              \
    X("easeInBack", EaseInBack)                                                                    \
    X("easeOutBack", EaseOutBack)                                                                  \
    X("easeInOutBack", EaseInOutBack)                                                              \
    X("easeInElastic", EaseInElastic)                                                              \
    X("easeOutElastic", EaseOutElastic)                                                            \
    X("easeInOutElastic", EaseInOutElastic)                                                        \
    X("easeInBounce", EaseInBounce)                                                                \
    X("easeOutBounce", EaseOutBounce)                                                              \
    X("easeInOutBounce", EaseInOutBounce)                                                          \
    X("spring", Spring)

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
const char* easeTypeName(EaseType type) {
    switch (type) {
#define REFIT_EASE_CASE(name, value)                                                               \
    case EaseType::value:                                                                          \
        return name;
        // Expands to one case per table row. A curve added to the enumeration needs a row in the
        // table as well as a case in ease(); without the row it is reported as "linear" and has no
        // name in scene data.
        REFIT_EASE_TYPES(REFIT_EASE_CASE)
#undef REFIT_EASE_CASE
    }
    return "linear";
}

void registerEaseTypes(TypeRegistry& registry) {
// Makes each table row a name and value pair with a trailing comma, which a braced list allows.
#define REFIT_EASE_PAIR(name, value) {name, EaseType::value},
    registry.enumeration<EaseType>({REFIT_EASE_TYPES(REFIT_EASE_PAIR)});
#undef REFIT_EASE_PAIR
}

} // namespace refit
