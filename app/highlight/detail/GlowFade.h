#pragma once
// The glow fade step shared by GlowObject and GlowObjectCmd.

#include "platform/math/Types.h"

namespace refit::detail {

// One frame of the fade: each channel moves the fraction t (clamped to 0..1) of the way to the
// target. A channel whose step rounds away to nothing, or whose remaining difference is below
// single-precision resolution, takes the target's value: otherwise rounding leaves it a few
// units in the last place short for ever, and a fade that ends on exact equality never ends.
Rgba glowFadeStep(const Rgba& current, const Rgba& target, float t);

} // namespace refit::detail
