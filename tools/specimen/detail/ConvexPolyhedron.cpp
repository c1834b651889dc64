/*
 * Keeps a convex solid as a list of separate face polygons and cuts it by planes. The start solid
 * comes from box; each clip then trims the faces one by one and closes the opening with a new cap
 * face, and the measuring methods read the faces back. Neighbouring faces hold their own copies of
 * shared corners, so both copies must come out equal when an edge is cut. Corners must stay
 * counter-clockwise seen from outside, because the volume and centroid sums are signed.
 */
#include "specimen/detail/ConvexPolyhedron.h"

#include <algorithm>
#include <cmath>

namespace refit::specimen {

namespace {

// Distances below this count as on the plane; the specimen is about one unit across.
constexpr double OnPlane = 1e-11;
// Squared, it also serves as the smallest cross product and face area that are kept, 1e-20.
constexpr double SamePoint = 1e-10;

// The crossing of edge a-b with the plane, computed from the endpoints in a fixed order so that
// the two faces sharing the edge get the same point to the last bit.
DVec3 crossing(DVec3 a, double da, DVec3 b, double db) {
    if (b.x < a.x || (b.x == a.x && (b.y < a.y || (b.y == a.y && b.z < a.z)))) {
        std::swap(a, b);
        std::swap(da, db);
    }
    // clip passes distances of opposite sign, so the divisor is not zero and t lies between 0 and
    // 1; da = -1 and db = 3 give t = 0.25.
    double t = da / (da - db);
    return a + (b - a) * t;
}

// A fan of triangles from the first corner. The result is negative when the corners run clockwise
// about normal, so a reversed polygon fails the area tests in clip too.
double polygonArea(const std::vector<DVec3>& points, const DVec3& normal) {
    DVec3 sum(0);
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        sum += glm::cross(points[i] - points[0], points[i + 1] - points[0]);
    return 0.5 * glm::dot(sum, normal);
}

// Drops repeated corners and corners on a straight line between their neighbours.
void tidy(std::vector<DVec3>& points) {
    bool changed = true;
    // Removing a corner gives its neighbours a new neighbour, so the scan starts again until a
    // full pass removes nothing. Fewer than three corners may remain, which callers must check.
    while (changed && points.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < points.size() && points.size() >= 3; ++i) {
            const DVec3& prev = points[(i + points.size() - 1) % points.size()];
            const DVec3& p = points[i];
            const DVec3& next = points[(i + 1) % points.size()];
            bool same = glm::length(p - prev) < SamePoint;
            bool straight = glm::length(glm::cross(p - prev, next - p)) < SamePoint * SamePoint;
            if (same || straight) {
                // The erase invalidates prev, p and next, so the inner loop has to end here.
                points.erase(points.begin() + static_cast<long>(i));
                changed = true;
                break;
            }
        }
    }
}

} // namespace

ConvexPolyhedron ConvexPolyhedron::box(const DVec3& lo, const DVec3& hi) {
    ConvexPolyhedron p;
    DVec3 c[8];
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (hi.x,
    // lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        c[i] = DVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    auto face = [&](int a, int b, int d, int e, DVec3 n) {
        p.faces_.push_back(Face{{c[a], c[b], c[d], c[e]}, n});
    };
    face(0, 4, 6, 2, {-1, 0, 0});
    face(1, 3, 7, 5, {1, 0, 0});
    face(0, 1, 5, 4, {0, -1, 0});
    face(2, 6, 7, 3, {0, 1, 0});
    face(0, 2, 3, 1, {0, 0, -1});
    face(4, 5, 7, 6, {0, 0, 1});
    return p;
}

void ConvexPolyhedron::clip(const HalfSpace& h) {
    std::vector<Face> kept;
    std::vector<DVec3> cap;
    bool cut = false;
    for (Face& f : faces_) {
        std::vector<double> d(f.points.size());
        bool anyOutside = false;
        for (std::size_t i = 0; i < f.points.size(); ++i) {
            d[i] = glm::dot(h.normal, f.points[i]) - h.offset;
            anyOutside = anyOutside || d[i] > OnPlane;
            // Collected from untouched faces as well, since a plane through an existing corner
            // makes no crossing there.
            if (std::abs(d[i]) <= OnPlane)
                cap.push_back(f.points[i]);
        }
        // A face that merely touches the plane stays whole, so clipping again by the plane of an
        // existing face adds no second face.
        if (!anyOutside) {
            kept.push_back(std::move(f));
            continue;
        }
        cut = true;
        Face out{{}, f.normal};
        for (std::size_t i = 0; i < f.points.size(); ++i) {
            std::size_t j = (i + 1) % f.points.size();
            if (d[i] <= OnPlane)
                out.points.push_back(f.points[i]);
            // Both ends must be clearly off the plane. An end lying on it is already kept as a
            // corner and would otherwise appear twice.
            if ((d[i] < -OnPlane && d[j] > OnPlane) || (d[i] > OnPlane && d[j] < -OnPlane)) {
                DVec3 x = crossing(f.points[i], d[i], f.points[j], d[j]);
                out.points.push_back(x);
                cap.push_back(x);
            }
        }
        tidy(out.points);
        if (out.points.size() >= 3 && polygonArea(out.points, out.normal) > SamePoint * SamePoint)
            kept.push_back(std::move(out));
    }
    // Kept faces were moved out of faces_, so it is replaced even when nothing was cut.
    faces_ = std::move(kept);
    if (!cut)
        return;

    // The cap: the points on the plane, in order around it.
    std::vector<DVec3> unique;
    // A cap point normally arrives once from each face that meets there, so repeats are dropped
    // before sorting.
    for (auto& p : cap)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const DVec3& q) { return glm::length(p - q) < SamePoint; }))
            unique.push_back(p);
    // When the whole solid is outside, no points were gathered and the polyhedron is left without
    // faces.
    if (unique.size() < 3)
        return;
    DVec3 centre(0);
    for (auto& p : unique)
        centre += p;
    centre /= static_cast<double>(unique.size());
    // Crossing the normal with a nearly parallel axis would give a vector close to zero, so y
    // replaces x when the normal leans towards x.
    DVec3 u = std::abs(h.normal.x) < 0.9 ? DVec3(1, 0, 0) : DVec3(0, 1, 0);
    u = glm::normalize(glm::cross(u, h.normal));
    DVec3 v = glm::cross(h.normal, u); // u, v, normal right-handed: angles grow counter-clockwise
    // Sorting by angle gives the outline because the section is convex and the mean of its corners
    // lies inside it.
    std::sort(unique.begin(), unique.end(), [&](const DVec3& a, const DVec3& b) {
        return std::atan2(glm::dot(a - centre, v), glm::dot(a - centre, u)) <
               std::atan2(glm::dot(b - centre, v), glm::dot(b - centre, u));
    });
    tidy(unique);
    if (unique.size() >= 3 && polygonArea(unique, h.normal) > SamePoint * SamePoint)
        faces_.push_back(Face{std::move(unique), h.normal});
}

bool ConvexPolyhedron::empty() const {
    // A closed solid needs at least four faces; the volume limit also discards slivers.
    return faces_.size() < 4 || volume() <= 1e-15;
}

double ConvexPolyhedron::volume() const {
    double v = 0;
    // Sums signed tetrahedra from the origin, each triple product being six times a volume. Parts
    // outside the solid cancel, so the origin need not be inside.
    for (auto& f : faces_)
        for (std::size_t i = 1; i + 1 < f.points.size(); ++i)
            v += glm::dot(f.points[0], glm::cross(f.points[i], f.points[i + 1]));
    return v / 6.0;
}

DVec3 ConvexPolyhedron::centroid() const {
    // Tetrahedra from a point inside, which keeps the sums well conditioned.
    DVec3 inner(0);
    std::size_t n = 0;
    for (auto& f : faces_)
        for (auto& p : f.points) {
            // A corner counts once for each face that holds it. The uneven weights do no harm, as
            // any weighted mean of the corners lies within the solid.
            inner += p;
            ++n;
        }
    if (n == 0)
        return inner;
    inner /= static_cast<double>(n);
    double total = 0;
    DVec3 sum(0);
    for (auto& f : faces_)
        for (std::size_t i = 1; i + 1 < f.points.size(); ++i) {
            DVec3 a = f.points[0] - inner, b = f.points[i] - inner, c = f.points[i + 1] - inner;
            double v = glm::dot(a, glm::cross(b, c)) / 6.0;
            total += v;
            // The fourth corner of each tetrahedron is inner, which is zero in these coordinates,
            // hence the division by 4.
            sum += v * (a + b + c) / 4.0;
        }
    return total > 0 ? inner + sum / total : inner;
}

bool ConvexPolyhedron::contains(const DVec3& p) const {
    for (auto& f : faces_)
        if (glm::dot(f.normal, p - f.points[0]) > 1e-9)
            return false;
    // Without faces the loop rejects nothing, so an empty solid needs its own answer.
    return !faces_.empty();
}

double ConvexPolyhedron::radiusAround(const DVec3& p) const {
    double r = 0;
    for (auto& f : faces_)
        for (auto& q : f.points)
            r = std::max(r, glm::length(q - p));
    return r;
}

void ConvexPolyhedron::boundingBox(DVec3& lo, DVec3& hi) const {
    // With no faces these values remain, leaving lo above hi.
    lo = DVec3(1e300);
    hi = DVec3(-1e300);
    for (auto& f : faces_)
        for (auto& p : f.points) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
}

// Normals need no update, because a shift and a positive uniform scale turn no plane. A negative
// scale would leave them pointing inwards.
void ConvexPolyhedron::transform(const DVec3& origin, double scale) {
    for (auto& f : faces_)
        for (auto& p : f.points)
            p = (p - origin) * scale;
}

} // namespace refit::specimen
