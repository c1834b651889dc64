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

// A world on the target's assets, with the project loaded when there is one, and the start
// scene loaded. Throws SceneLoadError or std::runtime_error.
std::unique_ptr<World> openWorld(const Target& target);

} // namespace refit::host
