// The authoring subcommands that rewrite asset files: the specimen generator, the video-data
// tool and the marker-pose capture.

#include "refit/Command.h"

#include "authoring/MarkerPoseCapture.h"
#include "authoring/VideoDataTool.h"
#include "platform/core/Log.h"
#include "refit/Project.h"
#include "specimen/SpecimenContent.h"
#include "specimen/SpecimenGenerator.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>

namespace refit::host {

namespace {

// A path as the author typed it: a file that exists from the working directory and lies inside
// the assets folder becomes its asset path; anything else is taken as an asset path already.
std::string assetPathOf(const std::string& typed, const std::string& assetsRoot) {
    namespace fs = std::filesystem;
    // With an error code a path that can't be examined does not throw, but is passed on as it was
    // typed.
    std::error_code error;
    if (typed.empty() || !fs::exists(typed, error))
        return typed;
    // Both sides are made canonical first, so symbolic links and ".." don't hide that a file lies
    // inside the folder. With the assets in "assets", the typed "assets/video/a.txt" becomes
    // "video/a.txt".
    fs::path rel = fs::relative(fs::weakly_canonical(typed, error),
                                fs::weakly_canonical(assetsRoot, error), error);
    if (error || rel.empty() || *rel.begin() == "..")
        return typed; // the asset store refuses it with its own message
    // Asset paths get forward slashes on every platform.
    return rel.generic_string();
}

// Runs a tool on a World opened on the project's assets and turns its outcome into an exit code: 0
// when it succeeded, 1 when it reported an error or threw. The tool also gets the assets root,
// which its caller needs to resolve typed paths.
int runRecordTool(const char* name, const GlobalOptions& global,
                  const std::function<authoring::ToolResult(World&, const std::string&)>& tool) {
    try {
        // Done inside the try, so that a failure to find or open the project is reported like one
        // of the tool's own.
        Target t = findTarget("", global.assets);
        World world(t.assetsRoot);
        authoring::ToolResult result = tool(world, t.assetsRoot);
        for (const auto& written : result.written)
            std::cout << fmt::format("refit {}: wrote {}\n", name, written);
        std::cout << fmt::format("refit {}: {} record files written, {} unchanged\n", name,
                                 result.written.size(), result.unchanged.size());
        // Tested after the listing, so the author sees which files were written even when the tool
        // failed.
        if (!result.ok) {
            std::cerr << fmt::format("refit {}: {}\n", name, result.error);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit {}: {}\n", name, e.what());
        return 1;
    }
}

} // namespace

Command addGenerateSpecimenCommand(CLI::App& app, const GlobalOptions&) {
    auto* cmd =
        app.add_subcommand("generate-specimen",
                           "Make the sample specimen: a flint nodule knapped into pieces, as glTF");
    // The options are held by shared pointers because parsing fills them in after this function
    // has returned; the action below keeps them alive until it runs.
    auto o = std::make_shared<SpecimenOptions>();
    // The output is a path in the options but is parsed as a string, so it has a variable of its
    // own that starts from the default.
    auto out = std::make_shared<std::string>(o->output.string());
    cmd->add_option("--pieces", o->pieces, "How many pieces");
    cmd->add_option("--seed", o->seed, "The seed; the same seed gives the same file");
    cmd->add_option("--out", *out, "The .gltf or .glb file to write");
    cmd->add_option("--resolution", o->resolution, "Grid voxels along the longest axis");
    cmd->add_option("--tolerance", o->tolerance, "How far simplification may move a surface");
    auto content = std::make_shared<std::string>();
    cmd->add_option("--content", *content,
                    "Also write the records' texts, the video-data file and the markers scene "
                    "into this assets folder");
    return {cmd, [o, out, content] {
                // Copied here and not earlier, since the action runs after parsing.
                o->output = *out;
                try {
                    // The content is written from the summary of the pieces just made, so the
                    // specimen has to come first. Without --content that step is left out.
                    SpecimenSummary summary = generateSpecimen(*o);
                    if (!content->empty())
                        std::cout << fmt::format(
                            "refit generate-specimen: {} content files written under {}\n",
                            writeSpecimenContent(summary, *content).size(), *content);
                    std::cout << fmt::format("refit generate-specimen: {} pieces, volume {:.6f} "
                                             "of the nodule's {:.6f}, written to {}\n",
                                             summary.pieces, summary.volume, summary.noduleVolume,
                                             *out);
                    return 0;
                } catch (const std::exception& e) {
                    std::cerr << fmt::format("refit generate-specimen: {}\n", e.what());
                    return 1;
                }
            }};
}

Command addVideoDataCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("video-data",
                                   "Fill the records' piece codes, clip numbers and start times "
                                   "from the video-data text file");
    auto o = std::make_shared<authoring::VideoDataToolOptions>();
    cmd->add_option("--text", o->textFile,
                    "The text file: a path from here, or an asset path inside assets/");
    cmd->add_option("--records", o->records,
                    "The record files in the file's piece order (default: records/)");
    // The global options are held by reference and read when the command runs, after parsing, so
    // they have to outlive it.
    return {cmd, [o, &global] {
                Log::instance().setEcho(!global.quiet);
                return runRecordTool("video-data", global,
                                     [&](World& world, const std::string& root) {
                                         // The paths are resolved in a copy, which leaves the
                                         // parsed options as the author typed them.
                                         auto options = *o;
                                         options.textFile = assetPathOf(options.textFile, root);
                                         // Each path is replaced in place, because the order of
                                         // the records is what matches them to the pieces in the
                                         // text file.
                                         for (auto& r : options.records)
                                             r = assetPathOf(r, root);
                                         return authoring::runVideoDataTool(world, options);
                                     });
            }};
}

Command addCaptureMarkersCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand(
        "capture-markers", "Write each record's hit-marker pose from a scene's marker objects");
    // Shared with the action for the same reason as the other commands' options: it is filled in
    // by parsing, later than this function runs.
    auto scene = std::make_shared<std::string>();
    cmd->add_option("scene", *scene,
                    "The scene holding the markers: a path from here, or an asset path")
        ->required();
    return {cmd, [scene, &global] {
                Log::instance().setEcho(!global.quiet);
                // The scene path can only be resolved inside the callback, as the assets root is
                // not known until the project has been found.
                return runRecordTool(
                    "capture-markers", global, [&](World& world, const std::string& root) {
                        return authoring::runMarkerPoseCapture(world, assetPathOf(*scene, root));
                    });
            }};
}

} // namespace refit::host
