#pragma once
// The nodule and its fracture into Voronoi cells.

#include "specimen/detail/ConvexPolyhedron.h"
#include "specimen/detail/Random.h"

#include <vector>

namespace refit::specimen {

// A faceted ellipsoid with low-frequency relief: a box cut by the tangent planes of the relief
// surface in a few hundred directions, then centred on its centroid and scaled so that its
// bounding box's longest side is 1.
ConvexPolyhedron makeNodule(Random& random);

// count sites inside the nodule, kept apart from each other, then relaxed once towards the
// centroids of their cells so that pieces come out of similar size.
std::vector<DVec3> scatterSites(const ConvexPolyhedron& nodule, int count, Random& random);

// The nodule cut to the Voronoi cell of each site, in the sites' order.
std::vector<ConvexPolyhedron> voronoiCells(const ConvexPolyhedron& nodule,
                                           const std::vector<DVec3>& sites);

} // namespace refit::specimen
