#pragma once
// Material files (*.mat.json under assets/): a shader name and groups of named properties,
// {"shader": "Refit/Lit", "name": ..., "renderQueue": ..., "colors": {"_Color": [...]},
// "floats", "vectors", "textures", "textureOffsets", "textureScales"}.

#include "platform/render/Material.h"

#include <memory>
#include <string>

namespace refit {

class AssetStore;

namespace MaterialFile {
// Reads the material at an asset path. Throws AssetError naming the file, the JSON location and
// what was expected (unknown keys are refused).
std::shared_ptr<Material> load(AssetStore& store, const std::string& assetPath);
} // namespace MaterialFile

} // namespace refit
