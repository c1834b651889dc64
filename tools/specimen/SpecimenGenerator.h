#pragma once
// The specimen generator: makes the exhibit's sample specimen, a flint-like nodule (an ellipsoid
// with low-frequency surface relief, faceted into a convex polyhedron) about one unit along its
// longest axis and centred at the origin, fractured into pieces by the Voronoi cells of sites
// scattered inside it. It writes a glTF 2.0 file: a root node "Specimen" whose children are the
// pieces "Piece_000", "Piece_001"..., innermost first. Each piece is its own node and mesh with
// flat normals; its node's translation is the piece's centroid and its vertices are relative to
// it, so a piece's local position is its rest position, pointing away from the centre. The same
// options give the same file.

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace refit {

class SpecimenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SpecimenOptions {
    int pieces = 103;
    std::uint64_t seed = 1;
    // A .gltf (buffers embedded) or .glb file; its folder must exist.
    std::filesystem::path output = "assets/models/specimen.gltf";
};

struct SpecimenSummary {
    int pieces = 0;
    double volume = 0;       // the pieces' volumes added up
    double noduleVolume = 0; // the whole nodule's
    double longestAxis = 0;  // the nodule's bounding box, longest side
};

// The largest piece count the generator takes.
constexpr int MaxSpecimenPieces = 4000;

// Generates the specimen and writes it atomically (a temporary file, then a rename). Throws
// SpecimenError for a piece count outside 1..MaxSpecimenPieces, an output that is not a .gltf or
// .glb file, or a file that cannot be written; the file is then unchanged.
SpecimenSummary generateSpecimen(const SpecimenOptions& options);

} // namespace refit
