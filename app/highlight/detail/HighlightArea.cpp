#include "highlight/detail/HighlightArea.h"

#include <algorithm>
#include <cmath>

namespace refit::detail {

namespace {
PixelRect fromEdges(float x0, float y0, float x1, float y1, int width, int height) {
    int left = std::clamp(static_cast<int>(std::floor(x0)), 0, width);
    int bottom = std::clamp(static_cast<int>(std::floor(y0)), 0, height);
    int right = std::clamp(static_cast<int>(std::ceil(x1)), 0, width);
    int top = std::clamp(static_cast<int>(std::ceil(y1)), 0, height);
    if (right <= left || top <= bottom)
        return {};
    return {left, bottom, right - left, top - bottom};
}
} // namespace

PixelRect scaleRect(const PixelRect& r, int fromWidth, int fromHeight, int toWidth, int toHeight) {
    if (r.empty())
        return {};
    const float sx = static_cast<float>(toWidth) / static_cast<float>(std::max(1, fromWidth));
    const float sy = static_cast<float>(toHeight) / static_cast<float>(std::max(1, fromHeight));
    return fromEdges(static_cast<float>(r.x) * sx, static_cast<float>(r.y) * sy,
                     static_cast<float>(r.x + r.width) * sx,
                     static_cast<float>(r.y + r.height) * sy, toWidth, toHeight);
}

Vec4 rectToUv(const PixelRect& r, int width, int height) {
    const float w = static_cast<float>(std::max(1, width));
    const float h = static_cast<float>(std::max(1, height));
    if (r.empty())
        return Vec4(0);
    return {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
            static_cast<float>(r.x + r.width) / w, static_cast<float>(r.y + r.height) / h};
}

PixelRect uvToRect(const Vec4& uv, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return fromEdges(uv.x * w, uv.y * h, uv.z * w, uv.w * h, width, height);
}

} // namespace refit::detail
