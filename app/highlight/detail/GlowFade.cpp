#include "highlight/detail/GlowFade.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace refit::detail {

namespace {
float channel(float from, float to, float t) {
    float next = from + (to - from) * t;
    // A step that no longer moves the value (it rounds away) would repeat for ever.
    if (t > 0 && next == from)
        return to;
    float resolution = std::numeric_limits<float>::epsilon() * std::max(1.0f, std::abs(to));
    return std::abs(to - next) <= resolution ? to : next;
}
} // namespace

Rgba glowFadeStep(const Rgba& current, const Rgba& target, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {channel(current.r, target.r, t), channel(current.g, target.g, t),
            channel(current.b, target.b, t), channel(current.a, target.a, t)};
}

} // namespace refit::detail
