#pragma once
// `refit check`: loads every file of a project the way the exhibit would (scenes, records,
// materials, shaders, models, animator controllers, clips, text files) without running it, and
// reports every problem with its file and, where there is one, its JSON location; warnings for
// locations that name no file and for files that nothing uses.

#include <filesystem>
#include <string>
#include <vector>

namespace refit::check {

struct Finding {
    bool error = true;
    std::string file; // asset path inside the project, as an author types it
    std::string text; // "/objects/3/components/1: ..." or a plain sentence
};

struct Report {
    std::vector<Finding> findings;
    int filesChecked = 0;
    int errors() const;
    int warnings() const;
};

// Checks the project whose project.json is in root (and every project folder nested in it).
// Never throws for what it finds in the files; a root that is no project is one error. What the
// loaders log goes to the engine's log as usual (the caller decides whether it is echoed).
Report checkProject(const std::filesystem::path& root);

} // namespace refit::check
