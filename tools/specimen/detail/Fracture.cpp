/*
 * Shapes a random convex solid and divides it into Voronoi cells. makeNodule cuts a box with many
 * tangent planes, scatterSites spreads points through the result, and voronoiCells gives each
 * point the part of the solid nearest to it. scatterSites itself runs voronoiCells once to even
 * out its points, so the final cells must be computed from the sites it returns. The random
 * functions share the caller's Random, so adding or moving a draw changes everything after it.
 */
#include "specimen/detail/Fracture.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace refit::specimen {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Facets = 220;
constexpr int ReliefTerms = 6;

DVec3 randomDirection(Random& random) {
    // Equal steps in z cover equal areas of a sphere, so a uniform z and angle favour no
    // direction.
    double z = random.range(-1, 1);
    double a = random.range(0, 2 * Pi);
    double r = std::sqrt(std::max(0.0, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

} // namespace

ConvexPolyhedron makeNodule(Random& random) {
    // Flint nodules are rounded, a little flattened and elongated.
    DVec3 axes(0.5 * random.range(0.95, 1.05), 0.36 * random.range(0.9, 1.1),
               0.30 * random.range(0.9, 1.1));
    struct Term {
        DVec3 direction;
        double frequency, phase, amplitude;
    };
    std::vector<Term> relief;
    for (int k = 0; k < ReliefTerms; ++k)
        relief.push_back({randomDirection(random), random.range(1.0, 2.6), random.range(0, 2 * Pi),
                          random.range(0.02, 0.06) / (1.0 + 0.5 * k)});
    // The distance from the origin to the tangent plane facing d: that of an ellipsoid, varied by
    // the relief waves. Amplitudes sum to at most about 0.19, so the factor stays positive and the
    // distance stays below 0.63, inside the starting box.
    auto support = [&](const DVec3& d) {
        DVec3 s = axes * d;
        double h = std::sqrt(glm::dot(s, s));
        double bump = 0;
        for (auto& t : relief)
            bump += t.amplitude * std::sin(t.frequency * Pi * glm::dot(d, t.direction) + t.phase);
        return h * (1.0 + bump);
    };

    ConvexPolyhedron nodule = ConvexPolyhedron::box(DVec3(-1), DVec3(1));
    // Directions on a Fibonacci sphere, turned by a random rotation so that the facets differ
    // from seed to seed.
    DVec3 a = randomDirection(random);
    DVec3 b = glm::normalize(glm::cross(a, randomDirection(random)));
    DVec3 c = glm::cross(a, b);
    const double golden = Pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < Facets; ++i) {
        // The half step keeps directions off the poles; the first y is 1 - 1/220, about 0.995.
        double y = 1.0 - 2.0 * (i + 0.5) / Facets;
        double r = std::sqrt(1.0 - y * y);
        DVec3 f(r * std::cos(golden * i), y, r * std::sin(golden * i));
        DVec3 d = glm::normalize(f.x * a + f.y * b + f.z * c);
        nodule.clip({d, support(d)});
    }
    DVec3 lo, hi;
    DVec3 centre = nodule.centroid();
    nodule.boundingBox(lo, hi);
    DVec3 size = hi - lo;
    // Puts the centroid at the origin and makes the longest side of the bounding box 1.
    nodule.transform(centre, 1.0 / std::max({size.x, size.y, size.z}));
    return nodule;
}

std::vector<DVec3> scatterSites(const ConvexPolyhedron& nodule, int count, Random& random) {
    DVec3 lo, hi;
    nodule.boundingBox(lo, hi);
    // 0.7 of the side of a cube holding one site's share of the volume: 0.1 shared by 100 sites
    // gives 0.07.
    double spacing = 0.7 * std::cbrt(nodule.volume() / count);
    std::vector<DVec3> sites;
    int misses = 0;
    // The nodule must not be empty, since contains would then reject every point. A long run of
    // misses relaxes the spacing by a tenth, so a crowded solid can still take the full count.
    while (static_cast<int>(sites.size()) < count) {
        DVec3 p(random.range(lo.x, hi.x), random.range(lo.y, hi.y), random.range(lo.z, hi.z));
        bool ok = nodule.contains(p);
        for (std::size_t i = 0; ok && i < sites.size(); ++i)
            ok = glm::length(sites[i] - p) >= spacing;
        if (ok) {
            sites.push_back(p);
            misses = 0;
        } else if (++misses > 500) {
            spacing *= 0.9;
            misses = 0;
        }
    }
    // Moving each site to the centroid of its cell makes the cell sizes more even.
    std::vector<ConvexPolyhedron> cells = voronoiCells(nodule, sites);
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (!cells[i].empty())
            sites[i] = cells[i].centroid();
    return sites;
}

std::vector<ConvexPolyhedron> voronoiCells(const ConvexPolyhedron& nodule,
                                           const std::vector<DVec3>& sites) {
    std::vector<ConvexPolyhedron> cells;
    cells.reserve(sites.size());
    std::vector<std::size_t> order(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const DVec3& s = sites[i];
        std::iota(order.begin(), order.end(), 0);
        // Nearest first, which is what lets the loop below stop early.
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return glm::length(sites[x] - s) < glm::length(sites[y] - s);
        });
        ConvexPolyhedron cell = nodule;
        double radius = cell.radiusAround(s);
        for (std::size_t j : order) {
            if (j == i)
                continue;
            DVec3 towards = sites[j] - s;
            double distance = glm::length(towards);
            // The bisector of a farther site lies beyond every corner of the cell.
            if (distance * 0.5 > radius)
                break;
            // Coincident sites have no bisector, and the division below would fail.
            if (distance == 0)
                continue;
            DVec3 n = towards / distance;
            // The plane passes through the midpoint and faces the other site, so clip keeps the
            // side of s.
            cell.clip({n, glm::dot(n, (s + sites[j]) * 0.5)});
            // The shrinking radius ends the search sooner: at 0.1, sites more than 0.2 away no
            // longer matter.
            radius = cell.radiusAround(s);
        }
        // Added even when empty, so that cells[i] matches sites[i].
        cells.push_back(std::move(cell));
    }
    return cells;
}

} // namespace refit::specimen
