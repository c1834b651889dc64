#pragma once
// A polyline drawn through a list of world-space points (or points in the object's space when
// useWorldSpace is off), with a width and a colour.

#include "platform/render/Renderer.h"

#include <vector>

namespace refit {

class LineRenderer : public Renderer {
    REFIT_TYPE(LineRenderer, Renderer)

public:
    const std::vector<Vec3>& positions() const { return positions_; }
    // Replaces the whole point list.
    void setPositions(std::vector<Vec3> points) { positions_ = std::move(points); }
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Throws IndexOutOfRange.
    Vec3 position(int index) const { return at(positions_, index, "line points"); }
    void setPosition(int index, const Vec3& p) { at(positions_, index, "line points") = p; }

    float width = 0.01f;
    Rgba color{1, 1, 1, 1};
    bool useWorldSpace = true;

    Aabb worldBounds() const override;

private:
    std::vector<Vec3> positions_;
};

} // namespace refit
