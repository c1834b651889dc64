/*
 * Registers the line's fields, the points through their setter, and boxes the points for the
 * renderer's bounds.
 */
#include "platform/render/LineRenderer.h"

namespace refit {

void LineRenderer::bind(TypeBuilder<LineRenderer>& t) {
    t.field("positions", &LineRenderer::positions, &LineRenderer::setPositions)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("useWorldSpace", &LineRenderer::useWorldSpace);
}

Aabb LineRenderer::worldBounds() const {
    // Without points there is no front() to start the box from, so the base class answers.
    if (positions_.empty())
        return Renderer::worldBounds();
    // The box goes around the points only; width adds nothing to it.
    auto world = [&](const Vec3& p) { return useWorldSpace ? p : sceneObject().transformPoint(p); };
    Vec3 lo = world(positions_.front()), hi = lo;
    for (auto& p : positions_) {
        lo = glm::min(lo, world(p));
        hi = glm::max(hi, world(p));
    }
    return Aabb::fromMinMax(lo, hi);
}

} // namespace refit
