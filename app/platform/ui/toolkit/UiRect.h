#pragma once
// An axis-aligned rectangle in UI units (screen pixels, y down, for screen rectangles).

#include "platform/math/Types.h"

#include <algorithm>

namespace refit {

struct UiRect {
    Vec2 min{0};
    Vec2 max{0};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool empty() const { return max.x <= min.x || max.y <= min.y; }
    // Edges included on the minimum side, excluded on the maximum side, so that two
    // neighbouring rectangles never both contain a point.
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
    UiRect intersect(const UiRect& o) const {
        UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
        r.max = glm::max(r.max, r.min);
        return r;
    }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

} // namespace refit
