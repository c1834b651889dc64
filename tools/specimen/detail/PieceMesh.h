#pragma once
// Turns the knapped model into render meshes, all pieces at once: a surface net over the grid's
// piece labels puts one vertex in every grid cell where labels meet, so two pieces that touch
// share exactly the same vertices and the refit closes without cracks. The surface between each
// pair of pieces (or a piece and the outside) is one patch, simplified once by meshoptimizer
// with its borders locked and handed to both pieces, so every piece stays a closed mesh. Each
// triangle is told apart as cortex (the nodule's outside, and the chalky shell where a fracture
// cuts it) or flint; vertices are split between patches so that the ridges between scars stay
// sharp; normals come from the analytic fields; texture coordinates lie in the frame of the
// fracture (so the ripples around each point of percussion run on across the two pieces).

#include "specimen/detail/Knapping.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace refit::specimen {

// The span of a fracture's frame that its texture covers, centred on the point of percussion.
constexpr double RippleSpan = 1.3;

struct PieceMesh {
    std::vector<DVec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> cortex; // triangles, by material
    std::vector<std::uint32_t> flint;
    double outerArea = 0;   // on the nodule's outside (cortex left on the piece)
    double ventralArea = 0; // on the piece's own fracture surface
    double scarArea = 0;    // on earlier removals' fracture surfaces

    double volume(DVec3* centroid = nullptr) const;
};

// One mesh per piece label (removals first, the core last), in the model's space. `tolerance` is
// the distance the simplifier may move a surface.
std::vector<PieceMesh> buildPieceMeshes(const Knapping& model, double tolerance);

} // namespace refit::specimen
