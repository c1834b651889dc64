#pragma once
// Brings a museum's own specimen into the exhibit: a glTF 2.0 or GLB file with one node (or one
// mesh) per piece, as photogrammetry tools export them. The import reads and checks the file with
// the exhibit's own loader, orders the pieces (by an order file, else by name), bakes each piece's
// transform, centres the whole on its bounding box and scales it to the sample specimen's size,
// and writes into the assets folder:
//   models/NAME.gltf          root "Specimen" with one child per piece, hierarchy order the
//                             reverse of the removal order (the exploded view takes them in
//                             reverse), each piece's translation its centroid;
//   records/NAME/piece_NNN.json   one record skeleton per piece in removal order: the piece's name,
//                             a valid marker pose at the top of the piece, the rest to fill in;
//   scenes/NAME.json          a copy of a template scene (the exhibit's) that uses them.
// and reports what it found and what the author must still fill in.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit {

class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportOptions {
    std::filesystem::path scan; // the .gltf or .glb file
    std::filesystem::path assets = "assets";
    std::string name;            // default: the scan's file name without extension
    std::filesystem::path order; // optional: one piece name a line, the first removed first
    std::string templateScene = "scenes/exhibit.json"; // inside assets
    double size = 1.0;                                 // the longest side of the imported specimen
};

struct ImportedPiece {
    std::string name;
    std::size_t triangles = 0;
    bool normals = false, uvs = false, textured = false;
    std::size_t openEdges = 0; // edges used by one triangle only (holes in the scan)
    double volume = 0;
};

struct ImportReport {
    std::vector<ImportedPiece> pieces; // in removal order
    std::string orderedBy;             // "order file FILE" or "name"
    double scale = 1;                  // applied to the scan's coordinates
    std::vector<std::string> written;  // files, relative to the assets folder
    std::vector<std::string> toDo;     // what the author must still fill in
    std::string text() const;          // the report as printed
};

// Imports the scan. Throws ImportError naming the file and the node, mesh or accessor at fault,
// or the order file's line; nothing is written then.
ImportReport importSpecimen(const ImportOptions& options);

} // namespace refit
