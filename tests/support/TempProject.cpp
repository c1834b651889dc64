/*
 * Gives a test its own temporary folder, writes scene files into it and opens a world on them.
 */
#include "support/TempProject.h"

#include <fstream>
#include <unistd.h>

namespace refit::test {

namespace fs = std::filesystem;

TempProject::TempProject() {
    // The process id keeps test processes running side by side apart, and the counter separates
    // projects within one process.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("refit-project-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_ / "scenes");
}

TempProject::~TempProject() {
    // The world goes before the folder it was opened on.
    world.reset();
    std::error_code ec;
    // With an error code, a failed removal does not throw out of the destructor.
    fs::remove_all(dir_, ec);
}

void TempProject::write(const std::string& path, const std::string& text) {
    fs::create_directories((dir_ / path).parent_path());
    std::ofstream(dir_ / path) << text;
}

World& TempProject::open(const std::vector<std::string>& scenes) {
    Project p;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        std::string path = "scenes/s" + std::to_string(i) + ".json";
        write(path, scenes[i]);
        p.scenes.push_back(path);
    }
    // Opening again replaces the world, so a reference returned earlier is no longer valid.
    world = std::make_unique<World>(dir_.string());
    world->setProject(p);
    return *world;
}

} // namespace refit::test
