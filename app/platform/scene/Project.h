#pragma once
// The project: its scene list in build order, layer names and settings, as the project file
// (project.json) gives them.

#include <map>
#include <string>
#include <vector>

namespace refit {

// The project file's "settings": {"screen": {"width", "height"}, "quality": {"antiAliasing", "smoothEdges"},
// "video": {"mediaFolders"}, "kiosk": {"language", "idleSeconds"}}.
struct ProjectSettings {
    int screenWidth = 1280;
    int screenHeight = 720;
    // Samples per pixel of the screen image; 1 is none.
    int antiAliasing = 1;
    // 1: the screen's edges are smoothed by a post pass after the cameras, before the UI.
    int smoothEdges = 0;
    // Folders besides the assets folder that clips may be read from (a museum's media drive):
    // absolute, or relative to the assets folder.
    std::vector<std::string> mediaFolders;
    // The visitor's language: assets are read in its variants where they have them.
    std::string language = "en";
    // Seconds without a touch or click after which the exhibit goes back to its first scene;
    // 0 never does.
    int idleSeconds = 90;
};

struct Project {
    std::string name;
    std::vector<std::string> scenes; // asset paths, in build order
    std::map<int, std::string> layers;
    ProjectSettings settings;
};

} // namespace refit
