/*
 * Checks the text of vectors: one decimal per component, and names for values that are not finite.
 */
#include "platform/math/Types.h"

#include <gtest/gtest.h>

#include <limits>

namespace refit {
namespace {

TEST(Types, VectorTextHasOneDecimalPerComponent) {
    struct Case {
        Vec3 v;
        const char* text;
    };
    // Ties round away from zero, so 0.25 gives 0.3 and -0.25 gives -0.3. A result of zero loses
    // its sign: -0.04 reads 0.0.
    const Case cases[] = {
        {{0.2f, 0.1f, 0.05f}, "(0.2, 0.1, 0.1)"},
        {{0.1f, 0.05f, 0.025f}, "(0.1, 0.1, 0.0)"},
        {{0.25f, -0.25f, 1.75f}, "(0.3, -0.3, 1.8)"},
        {{-0.04f, -0.0f, 12.345f}, "(0.0, 0.0, 12.3)"},
        {{1000, -2.96f, 0}, "(1000.0, -3.0, 0.0)"},
    };
    for (auto& c : cases)
        EXPECT_EQ(toText(c.v), c.text);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(toText({inf, -inf, std::numeric_limits<float>::quiet_NaN()}), "(inf, -inf, nan)");
}

} // namespace
} // namespace refit
