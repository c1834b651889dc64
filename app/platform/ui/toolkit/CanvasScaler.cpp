/*
 * Turns a screen's size and density into one factor from canvas units to pixels. The physical mode
 * takes its density from effectiveDpi; the other mode blends the ratios of the two sides.
 */
#include "platform/ui/toolkit/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace refit {

void CanvasScaler::bind(TypeBuilder<CanvasScaler>& t) {
    t.enumeration<CanvasScaleMode>(
         {{"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize},
          {"ConstantPhysicalSize", CanvasScaleMode::ConstantPhysicalSize}})
        .field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .field("referenceDpi", &CanvasScaler::referenceDpi)
        .field("assumedShortSideInches", &CanvasScaler::assumedShortSideInches);
}

float CanvasScaler::effectiveDpi(Vec2 screen, float screenDpi) const {
    if (std::isfinite(screenDpi) && screenDpi > 0)
        return screenDpi;
    float inches = assumedShortSideInches;
    if (!std::isfinite(inches) || !(inches > 0))
        return referenceDpi;
    // A 1080 by 1920 screen taken as 4.5 inches across gives 1080 / 4.5 = 240.
    return std::min(screen.x, screen.y) / inches;
}

float CanvasScaler::scaleFactor(Vec2 screen, float screenDpi) const {
    // Written as a negated comparison so that NaN is caught too.
    if (!(screen.x > 0) || !(screen.y > 0))
        return 1;
    if (uiScaleMode == CanvasScaleMode::ConstantPhysicalSize) {
        float dpi = effectiveDpi(screen, screenDpi);
        if (!std::isfinite(referenceDpi) || !(referenceDpi > 0) || !std::isfinite(dpi) ||
            !(dpi > 0))
            return 1;
        return dpi / referenceDpi;
    }
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0))
        return 1;
    float match =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
    // Blending logarithms gives a geometric mean: with a 1280 by 720 reference and a 2560 by 720
    // screen, w is 1 and h is 0, so match 0.5 gives 2^0.5, about 1.41.
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    return std::exp2(w + (h - w) * match);
}

} // namespace refit
