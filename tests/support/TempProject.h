#pragma once
// A world on a temporary assets folder whose scene files a test writes: for scene loads and
// scene changes.

#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace refit::test {

class TempProject {
public:
    TempProject();
    ~TempProject();
    // Writes assets/<path>.
    void write(const std::string& path, const std::string& text);
    // Writes the scenes (as scenes/s0.json, s1.json ...), sets the project's scene list and
    // makes a world on the folder.
    World& open(const std::vector<std::string>& scenes);
    const std::filesystem::path& dir() const { return dir_; }
    std::unique_ptr<World> world;

private:
    std::filesystem::path dir_;
};

} // namespace refit::test
