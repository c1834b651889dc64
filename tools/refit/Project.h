#pragma once
// Finding what the host was asked to play: a project folder, a project file or a scene file, and
// the assets folder it belongs to.

#include "platform/scene/World.h"

#include <memory>
#include <string>

namespace refit::host {

struct Target {
    std::string assetsRoot;
    std::string scene; // asset path of the scene to start with; empty: the project's first
};

// Throws std::runtime_error with a clear message when the target is not there.
Target findTarget(const std::string& target, const std::string& assetsOption);

// Loads the project file of the world's assets folder into the world, when the folder has one.
// A project.json that cannot be read (a link leading out of the folder, say) is an error, not a
// project without scenes. Throws SceneLoadError.
void loadProjectFile(World& world);

// Sets the visitor's language over the project's (empty keeps the project's). Throws AssetError
// for a name that is not a language tag.
void setLanguage(World& world, const std::string& language);

// A world on the target's assets, with the project loaded when there is one, the language set
// (empty: the project's), the kiosk's idle reset installed and the start scene loaded. Throws
// SceneLoadError, AssetError or std::runtime_error.
std::unique_ptr<World> openWorld(const Target& target, const std::string& language = {});

} // namespace refit::host
