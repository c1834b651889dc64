/*
 * Cuts boxes with half-spaces and compares volume, centroid and face count with values worked out
 * by hand. A half-space is a normal and an offset, and clip keeps the points whose dot product
 * with the normal is at most the offset. Cuts accumulate on the same body, and one that leaves no
 * volume makes it empty.
 */
#include "specimen/detail/ConvexPolyhedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace refit::specimen {
namespace {

TEST(ConvexPolyhedron, CutsOfTheUnitCubeHaveExactVolumesAndCentroids) {
    // Component of the unit normal along (1, 1, 1). With offset `third` the plane is x + y + z =
    // 1, through three corners of the cube.
    const double third = 1.0 / std::sqrt(3.0);
    struct Case {
        const char* name;
        std::vector<HalfSpace> cuts;
        double volume;
        DVec3 centroid;
        std::size_t faces;
    } cases[] = {
        {"a plane that misses it", {{{1, 0, 0}, 2.0}}, 1.0, {0.5, 0.5, 0.5}, 6},
        {"a plane through one face", {{{1, 0, 0}, 1.0}}, 1.0, {0.5, 0.5, 0.5}, 6},
        {"half", {{{1, 0, 0}, 0.5}}, 0.5, {0.25, 0.5, 0.5}, 6},
        {"a quarter, in two cuts",
         {{{1, 0, 0}, 0.5}, {{0, 1, 0}, 0.5}},
         0.25,
         {0.25, 0.25, 0.5},
         6},
        {"a corner tetrahedron", {{{third, third, third}, third}}, 1.0 / 6, {0.25, 0.25, 0.25}, 4},
        {"a miss after a cut", {{{-1, 0, 0}, -0.5}, {{0, 0, 1}, 3.0}}, 0.5, {0.75, 0.5, 0.5}, 6},
        {"the cut corner", {{{-third, -third, -third}, -third}}, 5.0 / 6, {0.55, 0.55, 0.55}, 7},
    };
    for (const Case& c : cases) {
        ConvexPolyhedron p = ConvexPolyhedron::box(DVec3(0), DVec3(1));
        for (const HalfSpace& h : c.cuts)
            p.clip(h);
        EXPECT_FALSE(p.empty()) << c.name;
        EXPECT_NEAR(p.volume(), c.volume, 1e-12) << c.name;
        EXPECT_NEAR(glm::length(p.centroid() - c.centroid), 0.0, 1e-12) << c.name;
        EXPECT_EQ(p.faces().size(), c.faces) << c.name;
        for (const Face& f : p.faces()) // every face planar, on its outward plane
            for (const DVec3& q : f.points)
                EXPECT_NEAR(glm::dot(f.normal, q - f.points[0]), 0.0, 1e-12) << c.name;
    }
}

TEST(ConvexPolyhedron, NothingIsLeftOutsideAHalfSpace) {
    ConvexPolyhedron away = ConvexPolyhedron::box(DVec3(0), DVec3(1));
    away.clip({{1, 0, 0}, -0.1});
    EXPECT_TRUE(away.empty());
    ConvexPolyhedron sheet = ConvexPolyhedron::box(DVec3(0), DVec3(1));
    sheet.clip({{1, 0, 0}, 0.5});
    // The two cuts leave just the plane x = 0.5, and a sheet without thickness counts as empty.
    sheet.clip({{-1, 0, 0}, -0.5});
    EXPECT_TRUE(sheet.empty());
}

TEST(ConvexPolyhedron, TwoSidesOfACutTileTheWhole) {
    ConvexPolyhedron a = ConvexPolyhedron::box(DVec3(-1), DVec3(1));
    DVec3 n = glm::normalize(DVec3(0.3, -0.7, 0.2));
    ConvexPolyhedron b = a;
    a.clip({n, 0.1});
    // Negating both normal and offset gives the complementary side, so the two volumes add up to
    // the whole box, 2 * 2 * 2 = 8.
    b.clip({-n, -0.1});
    EXPECT_NEAR(a.volume() + b.volume(), 8.0, 1e-12);
    // n has length 1, so it lies inside the box. Its dot product with itself is 1, beyond the
    // offset 0.1, while -n gives -1.
    EXPECT_TRUE(a.contains(-n));
    EXPECT_FALSE(a.contains(n));
    EXPECT_TRUE(b.contains(n));
}

} // namespace
} // namespace refit::specimen
