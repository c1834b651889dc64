/*
 * Converts rectangles between images of different sizes, and between pixels and fractions of an
 * image, so that an area found on one image can be used on another. An empty rectangle stays
 * empty, which rectToUv writes as all zeros.
 */
#include "highlight/detail/HighlightArea.h"

#include <algorithm>
#include <cmath>

namespace refit::detail {

PixelRect scaleRect(const PixelRect& r, int fromWidth, int fromHeight, int toWidth, int toHeight) {
    if (r.empty())
        return {};
    // From 1920 to 480 the factor is 0.25. The lower bound of 1 keeps a zero source size from
    // dividing by zero.
    const float sx = static_cast<float>(toWidth) / static_cast<float>(std::max(1, fromWidth));
    const float sy = static_cast<float>(toHeight) / static_cast<float>(std::max(1, fromHeight));
    return PixelRect::fromEdges(static_cast<float>(r.x) * sx, static_cast<float>(r.y) * sy,
                                static_cast<float>(r.x + r.width) * sx,
                                static_cast<float>(r.y + r.height) * sy, toWidth, toHeight);
}

Vec4 rectToUv(const PixelRect& r, int width, int height) {
    const float w = static_cast<float>(std::max(1, width));
    const float h = static_cast<float>(std::max(1, height));
    if (r.empty())
        return Vec4(0);
    // The vector holds two corners, not a corner and a size: x 94 and width 112 in 480 give about
    // 0.196 and 0.429.
    return {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
            static_cast<float>(r.x + r.width) / w, static_cast<float>(r.y + r.height) / h};
}

// Reverses rectToUv, so z and w are read as the far edges.
PixelRect uvToRect(const Vec4& uv, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return PixelRect::fromEdges(uv.x * w, uv.y * h, uv.z * w, uv.w * h, width, height);
}

} // namespace refit::detail
