#pragma once
// Where a highlight can show on screen: the pixel rectangle that a camera's view of some
// world-space boxes covers. The highlights' image passes (copies, blurs, composites) draw only
// there, so that their cost follows the size of what is highlighted, not the screen's.

#include "platform/math/Types.h"
#include "platform/render/FramePlan.h"

namespace refit {
class Camera;
}

namespace refit::detail {

// Gathers boxes seen through a view into the rectangle of an image of width × height that
// they cover.
class ScreenArea {
public:
    ScreenArea(const Camera& camera, int width, int height);

    // A box that reaches behind the camera's eye covers the whole image.
    void add(const Aabb& box);
    void addWholeImage() { whole_ = true; }
    // The rectangle covered so far (empty when nothing was added or nothing is in view), grown
    // by margin pixels on every side and clipped to the image.
    PixelRect rect(int margin = 0) const;

private:
    Mat4 viewProjection_;
    int width_, height_;
    bool whole_ = false;
    bool any_ = false;
    Vec2 min_{0}, max_{0}; // in normalised device coordinates
};

// A rectangle of an image of fromWidth × fromHeight as the rectangle of an image of
// toWidth × toHeight that covers the same area, rounded outwards.
PixelRect scaleRect(const PixelRect& r, int fromWidth, int fromHeight, int toWidth, int toHeight);

// A rectangle as fractions of its image's size (x0, y0, x1, y1), and back, rounded outwards.
Vec4 rectToUv(const PixelRect& r, int width, int height);
PixelRect uvToRect(const Vec4& uv, int width, int height);

} // namespace refit::detail
