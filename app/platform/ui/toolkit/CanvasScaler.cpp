#include "platform/ui/toolkit/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace refit {

void CanvasScaler::bind(TypeBuilder<CanvasScaler>& t) {
    t.field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::scaleFactor(Vec2 screen) const {
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screen.x > 0) ||
        !(screen.y > 0))
        return 1;
    float match =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    return std::exp2(w + (h - w) * match);
}

} // namespace refit
