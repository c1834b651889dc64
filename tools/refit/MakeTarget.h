#pragma once
// `refit make-target`: draws the exhibit's printed target (or the floor card), writes it as a
// PNG that carries its print resolution and as a one-page PDF of the stated physical width,
// writes the target's description and feature cache beside it.

#include <string>

namespace refit::host {

struct MakeTargetOptions {
    std::string name = "specimen-card"; // or floor-card
    double width = 0.40;                // printed width in metres
    std::string out;                    // folder; default: the assets' targets/
    std::string assets;                 // --assets
    std::string model = "models/specimen.gltf";
    unsigned seed = 1;
};

int makeTarget(const MakeTargetOptions& options);

} // namespace refit::host
