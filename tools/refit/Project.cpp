/*
 * Turns what the user named into an assets root plus an optional scene path, and prepares a world
 * from that pair. findTarget tries a folder, a project file, a scene file and lastly an asset
 * path, with defaultAssets and projectRootAbove supplying the root when none is given. The world
 * is then set up in a fixed order: project, language, idle reset, scene. The language is stored in
 * the world's project, so it has to follow the loading of the project file.
 */
#include "refit/Project.h"

#include "flow/IdleReset.h"
#include "platform/assets/AssetStore.h"
#include "platform/scene/SceneFile.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>

namespace refit::host {

namespace fs = std::filesystem;

namespace {
std::string defaultAssets() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("REFIT_ASSETS_DIR"); env && *env)
        return env;
    if (fs::is_directory("assets"))
        return "assets";
    // An installed host finds the bundled exhibit beside it: PREFIX/bin/refit and
    // PREFIX/share/refit/assets.
    std::error_code error;
    // On Linux this link names the running binary: /usr/bin/refit leads to
    // /usr/share/refit/assets. Where it cannot be read, error is set and the search goes on to the
    // path fixed at build time.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path installed = self.parent_path().parent_path() / "share" / "refit" / "assets";
        if (fs::is_regular_file(installed / "project.json", error))
            return installed.string();
    }
    return REFIT_ASSETS_DIR;
}

// The nearest folder at or above p that holds a project.json.
fs::path projectRootAbove(fs::path p) {
    for (p = fs::absolute(p); !p.empty(); p = p.parent_path()) {
        if (fs::is_regular_file(p / "project.json"))
            return p;
        // The parent of the root folder is the root itself, so without this check the loop would
        // not end.
        if (p == p.parent_path())
            break;
    }
    return {};
}
} // namespace

Target findTarget(const std::string& target, const std::string& assetsOption) {
    fs::path t = target.empty() ? fs::path(assetsOption.empty() ? defaultAssets() : assetsOption)
                                : fs::path(target);
    if (fs::is_directory(t)) {
        if (!fs::is_regular_file(t / "project.json"))
            throw std::runtime_error(fmt::format("{}: no project.json in this folder", t.string()));
        return {t.string(), {}};
    }
    if (t.filename() == "project.json" && fs::is_regular_file(t))
        return {t.parent_path().empty() ? "." : t.parent_path().string(), {}};
    if (fs::is_regular_file(t)) {
        fs::path root =
            assetsOption.empty() ? projectRootAbove(t.parent_path()) : fs::path(assetsOption);
        if (root.empty())
            root = defaultAssets();
        // relative resolves symbolic links first, so a link inside the root that leads out of it
        // is refused as well. With root /a/assets, /a/assets/hall/x.gltf gives hall/x.gltf, while
        // /a/x.gltf gives ../x.gltf and is refused.
        fs::path rel = fs::relative(fs::absolute(t), fs::absolute(root));
        if (rel.empty() || *rel.begin() == "..")
            throw std::runtime_error(fmt::format("{}: the scene is not inside the assets folder {}",
                                                 t.string(), root.string()));
        return {root.string(), rel.generic_string()};
    }
    // An asset path inside the assets folder.
    fs::path root = assetsOption.empty() ? defaultAssets() : assetsOption;
    AssetStore store(root);
    if (!store.exists(target))
        throw std::runtime_error(fmt::format("{}: no such scene, project or folder", target));
    return {root.string(), target};
}

void loadProjectFile(World& world) {
    std::error_code error;
    // Looks at the entry itself without following a link. A dangling project.json link thus still
    // counts as present and reaches loadProject, instead of passing for a folder without a
    // project.
    fs::file_status entry = fs::symlink_status(world.assets().root() / "project.json", error);
    if (!error && fs::exists(entry))
        world.setProject(SceneFile::loadProject(world.assets()));
}

void setLanguage(World& world, const std::string& language) {
    if (language.empty())
        return;
    Project project = world.project();
    if (!isLanguageTag(language))
        throw AssetError(
            fmt::format("--language {}: expected a language tag such as en or fr", language));
    // Changed in a copy after the tag has been checked, so a refused language leaves the world's
    // project as it was.
    project.settings.language = language;
    world.setProject(std::move(project));
}

std::unique_ptr<World> openWorld(const Target& target, const std::string& language) {
    auto world = std::make_unique<World>(target.assetsRoot);
    loadProjectFile(*world);
    setLanguage(*world, language);
    IdleReset::install(*world);
    if (!target.scene.empty())
        world->loadScene(target.scene);
    else if (!world->project().scenes.empty())
        world->loadScene(0);
    else
        throw std::runtime_error(fmt::format("{}: the project lists no scene", target.assetsRoot));
    return world;
}

} // namespace refit::host
