#pragma once
// A convex polyhedron in double precision, as a list of planar faces, cut by half-spaces. The
// nodule is a box cut by tangent planes, and each piece is the nodule cut by the bisector planes
// of its Voronoi cell, so every piece stays convex and the cuts stay exact.

#include <glm/glm.hpp>

#include <vector>

namespace refit::specimen {

using DVec3 = glm::dvec3;

// The half-space of the points p with dot(normal, p) <= offset; normal has unit length.
struct HalfSpace {
    DVec3 normal{0, 0, 1};
    double offset = 0;
};

struct Face {
    // Corners counter-clockwise seen from outside.
    std::vector<DVec3> points;
    DVec3 normal{0, 0, 1}; // outward, unit length
};

class ConvexPolyhedron {
public:
    static ConvexPolyhedron box(const DVec3& lo, const DVec3& hi);

    // Keeps the part inside the half-space.
    void clip(const HalfSpace& h);
    // Nothing of positive volume is left.
    bool empty() const;
    double volume() const;
    DVec3 centroid() const;
    // Inside or on the surface (within a small tolerance).
    bool contains(const DVec3& p) const;
    // The largest distance from p to a corner.
    double radiusAround(const DVec3& p) const;
    void boundingBox(DVec3& lo, DVec3& hi) const;
    // p becomes (p - origin) * scale, scale > 0.
    void transform(const DVec3& origin, double scale);

    const std::vector<Face>& faces() const { return faces_; }

private:
    std::vector<Face> faces_;
};

} // namespace refit::specimen
