#pragma once
// The title screen shows the specimen small, so it loads and draws a copy made for that size:
// each mesh simplified until its surface would move by at most half a pixel at the given screen
// size, with the same nodes, materials and textures, and only the vertices still in use.

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace refit {

class TitleModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TitleModelOptions {
    std::filesystem::path input;  // .gltf or .glb
    std::filesystem::path output; // .gltf or .glb; images outside the file stay beside the input
    double screenPixels = 240;    // the model's longest side on screen, in pixels (about 1280x720)
};

struct TitleModelSummary {
    std::size_t trianglesBefore = 0, trianglesAfter = 0;
    std::size_t verticesBefore = 0, verticesAfter = 0;
    double tolerance = 0; // the distance a surface may move, in model units
};

// Writes the title model atomically. Throws TitleModelError naming the file and the mesh,
// primitive or accessor at fault; nothing is written then.
TitleModelSummary makeTitleModel(const TitleModelOptions& options);

} // namespace refit
