/*
 * Does the rectangle arithmetic for parts of an image and works out which part boxes cover through
 * a camera. A ScreenArea projects the corners of each added box and widens a range in normalised
 * device coordinates. rect() then turns that range into pixels through fromEdges, which rounds and
 * clips. Once the whole image is marked as covered, later boxes change nothing.
 */
#include "platform/render/PixelRect.h"

#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace refit {

// Edges 1.2 to 3.1 in a width of 10 give columns 1 to 3: x = 1, width = 3. An area fully outside
// has both edges clamped to the same side and comes out empty.
PixelRect PixelRect::fromEdges(float x0, float y0, float x1, float y1, int width, int height) {
    int left = std::clamp(static_cast<int>(std::floor(x0)), 0, width);
    int bottom = std::clamp(static_cast<int>(std::floor(y0)), 0, height);
    int right = std::clamp(static_cast<int>(std::ceil(x1)), 0, width);
    int top = std::clamp(static_cast<int>(std::ceil(y1)), 0, height);
    if (right <= left || top <= bottom)
        return {};
    return {left, bottom, right - left, top - bottom};
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    int left = std::max(x, o.x), bottom = std::max(y, o.y);
    int right = std::min(x + width, o.x + o.width), top = std::min(y + height, o.y + o.height);
    if (right <= left || top <= bottom)
        return {};
    return {left, bottom, right - left, top - bottom};
}

ScreenArea::ScreenArea(const Camera& camera, int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    // The projection the planner draws the camera with, for an image of this size.
    Mat4 projection = camera.projectionFor(width_, height_);
    viewProjection_ = projection * camera.viewMatrix();
}

void ScreenArea::add(const Aabb& box) {
    if (whole_)
        return;
    const Vec3 lo = box.min(), hi = box.max();
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose low or high per axis: 5 is high x, low y, high z.
        Vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        Vec4 clip = viewProjection_ * Vec4(p, 1);
        // Dividing by a w near zero or below would throw the corner far off or mirror it. Written
        // as a negation, the test also catches NaN.
        if (!(clip.w > 1e-6f)) {
            whole_ = true;
            return;
        }
        Vec2 ndc{clip.x / clip.w, clip.y / clip.w};
        if (!any_) {
            min_ = max_ = ndc;
            any_ = true;
        } else {
            min_ = glm::min(min_, ndc);
            max_ = glm::max(max_, ndc);
        }
    }
}

PixelRect ScreenArea::rect(int margin) const {
    if (whole_)
        return {0, 0, width_, height_};
    if (!any_)
        return {};
    // Boxes far off screen project far out: clamp before turning into pixels.
    auto px = [](float ndc, int size) {
        // Maps -1..1 to 0..size: 0.5 in 800 pixels gives 600. The limits of ±2 lie half an image
        // outside, yet keep the later conversion to int within range.
        return (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * static_cast<float>(size);
    };
    const float m = static_cast<float>(margin);
    return PixelRect::fromEdges(px(min_.x, width_) - m, px(min_.y, height_) - m,
                                px(max_.x, width_) + m, px(max_.y, height_) + m, width_, height_);
}

PixelRect ScreenArea::of(const Camera& camera, int width, int height, const Aabb& box) {
    ScreenArea area(camera, width, height);
    area.add(box);
    return area.rect();
}

} // namespace refit
