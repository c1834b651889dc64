#pragma once
// A rectangle of an image in pixels, and the rectangle of an image that boxes seen through a
// camera cover: what scissors and draw areas are made of.

#include "platform/math/Types.h"

namespace refit {

class Camera;

// Pixels from the image's bottom-left corner (as Camera::worldToScreenPoint counts): columns
// [x, x + width), rows [y, y + height).
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool overlaps(const PixelRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.width && o.x < x + width &&
               y < o.y + o.height && o.y < y + height;
    }
    bool operator==(const PixelRect&) const = default;
    // The pixels both cover; empty when they do not meet.
    PixelRect intersect(const PixelRect& o) const;

    // The pixels an area from (x0, y0) to (x1, y1) touches, rounded outwards and clipped to an
    // image of width × height; empty when nothing of it is inside.
    static PixelRect fromEdges(float x0, float y0, float x1, float y1, int width, int height);
};

// Gathers boxes seen through a camera into the rectangle of an image of width × height that
// they cover (the camera's projection for that image's aspect, as the planner draws it).
class ScreenArea {
public:
    ScreenArea(const Camera& camera, int width, int height);

    // A box that reaches behind the camera's eye covers the whole image.
    void add(const Aabb& box);
    void addWholeImage() { whole_ = true; }
    // The rectangle covered so far (empty when nothing was added or nothing is in view), grown
    // by margin pixels on every side and clipped to the image.
    PixelRect rect(int margin = 0) const;
    // The rectangle one box covers.
    static PixelRect of(const Camera& camera, int width, int height, const Aabb& box);

private:
    Mat4 viewProjection_;
    int width_, height_;
    bool whole_ = false;
    bool any_ = false;
    Vec2 min_{0}, max_{0}; // in normalised device coordinates
};

} // namespace refit
