#pragma once
// Scene files and the project file (see docs/scene-format.md). A scene file is read whole into a
// scene that is not live yet; any error refuses the whole file with a message naming the file,
// the JSON location and what was expected, and nothing of it reaches the world.

#include "platform/scene/World.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace refit {

class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SceneFile {
// Reads assets/<assetPath>.
std::unique_ptr<Scene> load(World& world, const std::string& assetPath, int buildIndex = -1);
// Reads scene text; label names it in errors.
std::unique_ptr<Scene> parse(World& world, std::string_view text, const std::string& label,
                             int buildIndex = -1);
// Reads the project file (scene list, layers, settings). Throws SceneLoadError.
Project loadProject(AssetStore& assets, const std::string& assetPath = "project.json");
} // namespace SceneFile

} // namespace refit
