#pragma once
// The specimen generator: makes the exhibit's sample specimen by knapping a flint nodule (a
// knobbly nodule under a chalky cortex, about one unit along its longest axis, its volume's centre
// at the origin). Flakes are struck one after another: an opening flake that makes the striking
// platform, decortication and shaping flakes, a crested blade, blades, a core tablet that renews
// the platform, bladelets, and the core that is left. It writes a glTF 2.0 file: a root node
// "Specimen" whose children are the pieces "Piece_000" (the core), "Piece_001"... up to the first
// flake struck, so that the exploded view, which takes them in reverse, removes them in the order
// they were struck. Each piece is a closed mesh with two materials, "Cortex" and "Flint"; its
// node's translation is the piece's centroid and its vertices are relative to it, so a piece's
// local position is its rest position. The same options give the same file.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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
    // Grid voxels along the nodule's longest axis, and how far (in units of the specimen) the
    // simplifier may move a surface; tests make small specimens coarser.
    int resolution = 170;
    double tolerance = 0.003;
};

// What the generator knows of a piece, for the records' texts and the markers.
struct SpecimenPiece {
    std::string node;   // "Piece_NNN"
    std::string phase;  // opening, decortication, shaping, crest, blade, tablet, bladelet, core
    int phaseIndex = 0; // 0-based within its phase
    int phaseCount = 0;
    bool hinge = false; // hinge termination (else feather); the core has none
    double length = 0, width = 0, thickness = 0; // in units of the specimen's longest axis
    double volume = 0;
    double cortex = 0; // share of the piece's outer faces still covered by cortex
    // The point of percussion on the striking platform and the platform's outward direction,
    // in the specimen's space (for the core: the top of its last platform).
    double platform[3] = {0, 0, 0};
    double platformNormal[3] = {0, 1, 0};
};

struct SpecimenSummary {
    int pieces = 0;
    double volume = 0;       // the pieces' volumes added up
    double noduleVolume = 0; // the whole nodule's
    double longestAxis = 0;  // the nodule's bounding box, longest side
    // In removal order: the first flake struck first, the core last.
    std::vector<SpecimenPiece> removals;
};

// The largest piece count the generator takes.
constexpr int MaxSpecimenPieces = 400;

// Generates the specimen and writes it atomically (a temporary file, then a rename). Throws
// SpecimenError for a piece count outside 1..MaxSpecimenPieces, an output that is not a .gltf or
// .glb file, or a file that cannot be written; the file is then unchanged.
SpecimenSummary generateSpecimen(const SpecimenOptions& options);

} // namespace refit
