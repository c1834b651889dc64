/*
 * Loads the files of a project folder with the engine's own loaders and gathers errors and
 * warnings in a Report. checkProject asks for a project.json and hands over to a Checker, whose
 * run collects the paths, reads the project, checks the scenes, then the other files, and at last
 * names the files nothing uses. The set of used paths grows during these steps, so their order
 * decides what gets reported. A folder inside with its own project.json gets a separate Checker
 * that adds to the same Report.
 */
#include "check/ProjectCheck.h"

#include "platform/anim/AnimatorController.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/TextResource.h"
#include "platform/core/Log.h"
#include "platform/model/Model.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderSource.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/video/CaptionTrack.h"
#include "platform/video/VideoPlayer.h"
#include "records/CaillouSettings.h"
#include "records/SetVideoDataRecordAsset.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace refit::check {

namespace fs = std::filesystem;
using json = nlohmann::json;

int Report::errors() const {
    return static_cast<int>(
        std::count_if(findings.begin(), findings.end(), [](auto& f) { return f.error; }));
}

// A finding that is not an error is a warning, so the two counts add up to the number of findings.
int Report::warnings() const {
    return static_cast<int>(findings.size()) - errors();
}

namespace {

// Asset file kinds by extension; locations in scene data that end so are checked to exist.
const char* const AssetExtensions[] = {".json", ".gltf", ".glb",  ".png", ".jpg", ".mp4",
                                       ".webm", ".txt",  ".glsl", ".vtt", ".yml", ".yaml"};

// A guess from the string's ending, which is why a miss is a warning and not an error.
// "models/piece.glb" passes; an absolute path or a string with "://" does not. The endings are
// case-sensitive.
bool looksLikeAssetLocation(const std::string& s) {
    if (s.empty() || s.size() > 512 || s.find("://") != std::string::npos || s.front() == '/')
        return false;
    return std::any_of(std::begin(AssetExtensions), std::end(AssetExtensions),
                       [&](const char* e) { return s.ends_with(e); });
}

// A loader's message without the file name it starts with: the report names the file already.
std::string plain(std::string text, const std::string& file) {
    // With the file a.json, "a.json: bad field" becomes "bad field"; the 2 skips the colon and the
    // space.
    if (text.starts_with(file + ": "))
        text = text.substr(file.size() + 2);
    return text;
}

// Checks one project. Each Checker has its own World and its own set of used paths, so what one
// project loads does not count as used in another.
class Checker {
public:
    Checker(const fs::path& root, const std::string& prefix, Report& report)
        : root_(root), prefix_(prefix), report_(report), world_(root.string()) {}

    void run() {
        std::vector<std::string> files, nested;
        collect(files, nested);
        bool projectOk = true;
        try {
            project_ = SceneFile::loadProject(world_.assets());
            world_.setProject(project_);
        } catch (const std::exception& e) {
            error("project.json", plain(e.what(), "project.json"));
            // A project.json that cannot be loaded does not end the check. Without its scene list,
            // scenes are recognised by their folder alone.
            projectOk = false;
        }
        used_.insert("project.json");
        // The authoring input that `refit video-data` reads by default.
        used_.insert("video/videodata.txt");
        // The visit that a headless `refit run` plays and records.
        used_.insert("visit.json");
        if (projectOk)
            for (const auto& s : project_.scenes)
                used_.insert(s);
        // Scenes first: what they load (records, materials, models, controllers) is checked as
        // the type that refers to it, and counts as used.
        for (const auto& f : files)
            if (isScene(f))
                checkScene(f);
        // What the scenes loaded is used; what the checks below load is not, by that alone.
        for (const auto& p : world_.assets().loadedPaths())
            used_.insert(p);
        // Targets come before language files, because the second step looks for variants and
        // captions of whatever is marked as used by then.
        markTargetsUsed(files);
        markLanguageFilesUsed(files);
        for (const auto& f : files)
            if (!isScene(f))
                checkFile(f);
        // Comes after checkFile, which still marks files that other files name. Documents,
        // shaders, schemas and cached features are left out, as being unused by this measure says
        // nothing about them.
        for (const auto& f : files)
            if (!used_.count(f) && !isScene(f) && !f.ends_with(".md") &&
                !f.starts_with("shaders/") && !f.starts_with("schemas/") &&
                !f.ends_with(".features.yml"))
                warning(f, "nothing in the project uses this file");
        // Added to, not set, because the Checkers of nested projects count into the same report.
        report_.filesChecked += static_cast<int>(files.size());
        for (const auto& n : nested)
            Checker(root_ / n, prefix_ + n + "/", report_).run();
    }

private:
    void error(const std::string& file, const std::string& text) {
        // The prefix makes paths in the report relative to the outermost root: project.json of a
        // nested folder "demo" is reported as demo/project.json.
        report_.findings.push_back({true, prefix_ + file, text});
    }
    void warning(const std::string& file, const std::string& text) {
        report_.findings.push_back({false, prefix_ + file, text});
    }

    // Every regular file below the root, as asset paths; folders holding their own project.json
    // are projects of their own.
    void collect(std::vector<std::string>& files, std::vector<std::string>& nested) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            fs::path rel = fs::relative(it->path(), root_);
            // The walk yields what is below the root but not the root itself, so the project's own
            // project.json does not make it a nested one.
            if (it->is_directory() && fs::is_regular_file(it->path() / "project.json")) {
                nested.push_back(rel.generic_string());
                // Must be set before the iterator moves on, or the nested project's files would be
                // listed here as well.
                it.disable_recursion_pending();
                continue;
            }
            // These tests follow symbolic links: a link to a regular file is collected like the
            // file, and a dangling link gets the warning.
            if (it->is_regular_file())
                files.push_back(rel.generic_string());
            else if (!it->is_directory())
                warning(rel.generic_string(), "not a regular file; the exhibit never reads it");
        }
        // Directory order is unspecified; sorting gives the findings a steady order.
        std::sort(files.begin(), files.end());
        std::sort(nested.begin(), nested.end());
    }

    // A tracked target names its description, targets/<name>.json; the files made from it (the
    // image it names, the printable card, the cached features) share its name.
    void markTargetsUsed(const std::vector<std::string>& files) {
        // Names come only from scenes that loaded; targets on inactive objects count too.
        std::set<std::string> names;
        for (const auto& scene : parsed_)
            for (auto* target : scene->findComponents<TrackedTarget>(true))
                if (!target->targetName.empty())
                    names.insert(target->targetName);
        // The dot after the name ends it: "card" matches targets/card.json and
        // targets/card.features.yml, but not targets/card2.json.
        for (const auto& f : files)
            for (const auto& name : names)
                if (f.starts_with("targets/" + name + "."))
                    used_.insert(f);
    }

    // Caption files beside a used clip, string tables, and the language variants of used files
    // (records/fr/piece_000.json beside records/piece_000.json) are used.
    void markLanguageFilesUsed(const std::vector<std::string>& files) {
        // Gives the file that a path is a variant of: records/fr/piece_000.json leads to
        // records/piece_000.json. The result is empty when the folder's name is no language tag.
        auto variantOf = [](const fs::path& p) -> std::string {
            fs::path folder = p.parent_path();
            if (folder.empty() || !isLanguageTag(folder.filename().string()))
                return {};
            return (folder.parent_path() / p.filename()).generic_string();
        };
        for (const auto& f : files) {
            fs::path p(f);
            if (p.parent_path() == "strings" && p.extension() == ".json" &&
                isLanguageTag(p.stem().string()))
                used_.insert(f);
            if (p.extension() != ".vtt")
                continue;
            // For video/fr/a.vtt this looks for video/fr/a.mp4 and video/a.mp4, then the same with
            // .webm. One of them being used is enough.
            for (const char* clip : {".mp4", ".webm"}) {
                fs::path beside = fs::path(p).replace_extension(clip);
                std::string plainClip = variantOf(beside);
                if (used_.count(beside.generic_string()) ||
                    (!plainClip.empty() && used_.count(plainClip)))
                    used_.insert(f);
            }
        }
        // A pass of its own, so that variants of the caption files marked above are found whatever
        // their place in the list.
        for (const auto& f : files)
            if (std::string plainFile = variantOf(fs::path(f));
                !plainFile.empty() && used_.count(plainFile))
                used_.insert(f);
    }

    // A scene named by the project may lie anywhere; in scenes/ a JSON file counts even when the
    // project does not name it.
    bool isScene(const std::string& f) const {
        return std::find(project_.scenes.begin(), project_.scenes.end(), f) !=
                   project_.scenes.end() ||
               (f.starts_with("scenes/") && f.ends_with(".json"));
    }

    void checkScene(const std::string& f) {
        try {
            // Kept alive after the check, because markTargetsUsed searches these scenes for
            // tracked targets.
            parsed_.push_back(SceneFile::load(world_, f));
        } catch (const std::exception& e) {
            error(f, plain(e.what(), f));
        }
        // Only a scene recognised by its folder can get here unlisted. The warning is given
        // whether or not the scene loaded.
        if (std::find(project_.scenes.begin(), project_.scenes.end(), f) == project_.scenes.end())
            warning(f, "the project's scene list does not name this scene");
        checkLocations(f);
    }

    // Strings in a JSON file that name asset files: each must be there.
    void checkLocations(const std::string& f) {
        json j;
        try {
            j = json::parse(world_.assets().readText(f));
        } catch (const std::exception&) {
            return; // the loader has said what is wrong with the file
        }
        // A std::function, because the lambda calls itself. The second argument is the place
        // reached so far, such as /objects/3/mesh, and goes into the warning.
        std::function<void(const json&, const std::string&)> walk = [&](const json& v,
                                                                        const std::string& at) {
            if (v.is_object()) {
                for (auto& [k, child] : v.items())
                    if (!k.starts_with("$")) // "$schema", "$id": for editors, not assets
                        walk(child, at + "/" + k);
            } else if (v.is_array()) {
                for (std::size_t i = 0; i < v.size(); ++i)
                    walk(v[i], at + "/" + std::to_string(i));
            } else if (v.is_string() && looksLikeAssetLocation(v.get<std::string>())) {
                std::string location = v.get<std::string>();
                bool there = false;
                // Should exists throw for a location, the location counts as not there and gets
                // the warning.
                try {
                    there = world_.assets().exists(location);
                    if (!there) {
                        // Some files name their companions beside them ("image": "card.png").
                        std::string beside = (fs::path(f).parent_path() / location)
                                                 .lexically_normal()
                                                 .generic_string();
                        // "card.png" in targets/card.json becomes targets/card.png. The location
                        // is replaced by this path, since used_ is compared with paths from the
                        // root.
                        if (world_.assets().exists(beside)) {
                            there = true;
                            location = beside;
                        }
                    }
                } catch (const std::exception&) {
                }
                if (there)
                    used_.insert(location);
                else
                    warning(f,
                            fmt::format("{}: \"{}\" names no file of the project", at, location));
            }
        };
        walk(j, "");
    }

    template <class T>
    void load(const std::string& f) {
        // A loader can fail in two ways, by returning null or by throwing; both end as an error on
        // the file.
        try {
            if (!world_.assets().load<T>(f))
                error(f, "not readable as this kind of file");
        } catch (const std::exception& e) {
            error(f, plain(e.what(), f));
        }
    }

    // Picks the check by folder and ending, and the first match wins. The branches for JSON in
    // known folders must therefore stay ahead of the one for .json in general, which only parses.
    void checkFile(const std::string& f) {
        if (f == "project.json" || f.ends_with(".md"))
            return;
        if (f.starts_with("schemas/")) {
            try {
                json parsed = json::parse(world_.assets().readText(f));
                (void)parsed;
            } catch (const std::exception& e) {
                error(f, plain(e.what(), f));
            }
            // Leaves before checkLocations, so strings in a schema are not taken for asset
            // locations.
            return;
        }
        if (f.starts_with("records/") && f.ends_with(".json")) {
            if (!used_.count(f))
                load<CaillouSettings>(f);
        } else if (f.starts_with("materials/") && f.ends_with(".json")) {
            load<Material>(f);
        } else if (f.starts_with("animators/") && f.ends_with(".json")) {
            load<AnimatorController>(f);
        } else if (f.ends_with(".gltf") || f.ends_with(".glb")) {
            load<Model>(f);
        } else if (f.ends_with(".glsl")) {
            checkShader(f);
        } else if (f.ends_with(".mp4") || f.ends_with(".webm")) {
            checkClip(f);
        } else if (f.starts_with("video/") && f.ends_with(".txt")) {
            checkVideoData(f);
        } else if (f.ends_with(".vtt")) {
            try {
                CaptionTrack::parseWebVtt(world_.assets().readText(f), f);
            } catch (const std::exception& e) {
                error(f, plain(e.what(), f));
            }
        } else if (f.ends_with(".json")) {
            try {
                json parsed = json::parse(world_.assets().readText(f));
                (void)parsed;
            } catch (const std::exception& e) {
                error(f, plain(e.what(), f));
            }
        }
        // Done in addition to the check by kind, and after it, so a file that does not parse has
        // been reported before checkLocations passes over it silently.
        if (f.ends_with(".json"))
            checkLocations(f);
    }

    // A shader loads, and every stage of every pass compiles for both GLSL targets (the desktop
    // backend's and a browser's), with glslangValidator when it is installed.
    void checkShader(const std::string& f) {
        std::shared_ptr<Shader> shader;
        try {
            shader = world_.assets().load<Shader>(f);
        } catch (const std::exception& e) {
            error(f, plain(e.what(), f));
            return;
        }
        if (!shader)
            return;
        if (!compilerFound()) {
            // One warning per shader tells the reader that its stages were not compiled, so a
            // missing tool is not mistaken for a good result.
            warning(f, "not compiled: glslangValidator is not installed (glslang-tools)");
            return;
        }
        // Two targets times two stages make four compiler runs per pass; a shader with two passes
        // takes eight. Each failure is an error of its own.
        for (const ShaderPass& pass : shader->passes())
            for (auto [target, targetName] : {std::pair{GlslTarget::Core330, "GLSL 3.30"},
                                              std::pair{GlslTarget::Es300, "GLSL ES 3.00"}})
                for (auto [stage, extension] : {std::pair{ShaderStage::Vertex, ".vert"},
                                                std::pair{ShaderStage::Fragment, ".frag"}}) {
                    std::string log = compile(stageSource(pass, stage, target), extension);
                    if (!log.empty())
                        error(f, fmt::format("pass \"{}\", {} {} stage: {}", pass.name, targetName,
                                             stage == ShaderStage::Vertex ? "vertex" : "fragment",
                                             log));
                }
    }

    static bool compilerFound() {
        // Initialised once per process, so the tool is looked for a single time. A command the
        // shell cannot find gives a non-zero status.
        static const bool found = std::system("glslangValidator -v > /dev/null 2>&1") == 0;
        return found;
    }

    // glslangValidator's complaints about one stage; empty when it compiles.
    static std::string compile(const std::string& source, const char* extension) {
        // The process id keeps checks running at the same time out of each other's files. The
        // folder is removed after each stage and made again for the next.
        fs::path dir = fs::temp_directory_path() / fmt::format("refit-glsl-{}", ::getpid());
        std::error_code ec;
        fs::create_directories(dir, ec);
        // glslangValidator tells the kind of stage from the file's extension, so .vert and .frag
        // must be kept.
        fs::path file = dir / (std::string("stage") + extension);
        // The stream is a temporary, closed at the end of this statement, so the source is on disk
        // before the compiler starts.
        std::ofstream(file, std::ios::binary) << source;
        // Error output is joined to normal output, because popen reads only the latter.
        std::string command = "glslangValidator '" + file.string() + "' 2>&1";
        std::string output;
        // Stays -1 when the command cannot be started, which then counts as not compiling.
        int status = -1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            // Reads to the end before pclose, so the compiler is not cut off while it still has
            // output to write.
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                output.append(buffer, n);
            status = ::pclose(pipe);
        }
        fs::remove_all(dir, ec);
        if (status == 0)
            return {};
        // The lines that say what is wrong, without the tool's banner.
        std::string said;
        std::istringstream lines(output);
        // The length is tested before a line is added, so the text can pass 400 characters by the
        // last line taken.
        for (std::string line; std::getline(lines, line);)
            if (line.find("ERROR") != std::string::npos && said.size() < 400)
                said += (said.empty() ? "" : "; ") + line;
        // Must not be empty here, since checkShader takes an empty answer for success.
        return said.empty() ? "does not compile" : said;
    }

    // A clip opens, and its length can be read.
    void checkClip(const std::string& f) {
        SceneObject& holder = scratch().createObject("Player");
        auto& player = holder.addComponent<VideoPlayer>();
        // Remembers where the log stands, so that only errors logged while this clip opens are
        // looked at.
        std::size_t before = Log::instance().entries().size();
        player.setUrl(f);
        player.Prepare();
        std::string why;
        const auto& entries = Log::instance().entries();
        // The last error logged wins.
        for (std::size_t i = before; i < entries.size(); ++i)
            if (entries[i].level == LogLevel::Error)
                why = entries[i].text;
        if (!player.isPrepared())
            error(f, why.empty() ? "the clip does not open" : plain(why, f));
        else if (!(player.length() > 0))
            error(f, "the clip has no length");
        // The scene is shared by all clips, so each player is taken out again after its check.
        holder.destroy();
    }

    // The video-data text file read by the same code as the authoring tool, on scratch records.
    void checkVideoData(const std::string& f) {
        SceneObject& holder = scratch().createObject("Tool");
        auto& tool = holder.addComponent<SetVideoDataRecordAsset>();
        try {
            tool.TextFile = world_.assets().load<TextResource>(f);
            // Scratch records leave the project's own unchanged. There are 1000 of them, where the
            // authoring tool takes 103 by default, so that a longer list still finds records to
            // fill.
            for (int i = 0; i < 1000; ++i)
                tool.caillouSettings.push_back(std::make_shared<CaillouSettings>());
            // Called without guarded, so that an exception reaches the handler below and becomes a
            // finding on this file.
            tool.ReadTextFileLines();
        } catch (const std::exception& e) {
            error(f, plain(e.what(), f));
        }
        holder.destroy();
    }

    // A scene for the components that open clips and read text files.
    Scene& scratch() {
        // Made on first use, so a project with no clip or video-data file gets no extra scene.
        if (!scratch_)
            scratch_ = &world_.createScene("Check");
        return *scratch_;
    }

    fs::path root_;
    // Empty for the outermost project, otherwise ending in a slash, so it can be put straight in
    // front of a path.
    std::string prefix_;
    Scene* scratch_ = nullptr;
    std::vector<std::unique_ptr<Scene>> parsed_; // the scenes read, kept for what they name
    // The caller's report, shared with the Checkers of nested projects; it must outlive them.
    Report& report_;
    World world_;
    // Stays empty when project.json cannot be loaded, and the scene list with it.
    Project project_;
    // Paths from this project's root with forward slashes and without the prefix, the same form
    // collect gives, so that the two can be compared as strings.
    std::set<std::string> used_;
};

} // namespace

Report checkProject(const fs::path& root) {
    Report report;
    // Without a project.json nothing is walked. The finding names the whole root path, since there
    // is no project for a path to be relative to.
    if (!fs::is_regular_file(root / "project.json")) {
        report.findings.push_back(
            {true, root.string(), "no project.json here: not a project folder"});
        return report;
    }
    Checker(root, "", report).run();
    return report;
}

} // namespace refit::check
