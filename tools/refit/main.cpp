// refit: the exhibit host. `refit run` plays the exhibit; `refit play` plays a scene under a
// script and prints JSON lines; the authoring tools are subcommands too.

#include "RegisterAll.h"
#include "authoring/MarkerPoseCapture.h"
#include "authoring/VideoDataTool.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/SceneFile.h"
#include "refit/InputSteps.h"
#include "refit/MakeTarget.h"
#include "refit/Project.h"
#include "refit/Run.h"
#include "specimen/SpecimenGenerator.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace refit;

namespace {

int play(const std::string& target, const std::string& assets, const std::string& scriptPath,
         const std::string& expectPath, bool writeExpect) {
    nlohmann::json script;
    {
        std::ifstream in(scriptPath);
        if (!in) {
            std::cerr << fmt::format("refit play: {}: cannot open the script\n", scriptPath);
            return 2;
        }
        try {
            script = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            std::cerr << fmt::format("refit play: {}: not valid JSON: {}\n", scriptPath, e.what());
            return 2;
        }
    }
    Log::instance().setEcho(false);
    std::ostringstream captured;
    bool capture = !expectPath.empty();
    std::ostream& out = capture ? static_cast<std::ostream&>(captured) : std::cout;
    int status = 0;
    {
        std::unique_ptr<World> world;
        try {
            host::Target t = host::findTarget(target, assets);
            world = std::make_unique<World>(t.assetsRoot);
            // The runner listens before the scene loads, so the load's own entries are printed.
            ScriptRunner runner(*world, out);
            if (world->assets().exists("project.json"))
                world->setProject(SceneFile::loadProject(world->assets()));
            if (!t.scene.empty())
                world->loadScene(t.scene);
            else
                world->loadScene(0);
            runner.run(script);
        } catch (const ScriptError& e) {
            std::cerr << fmt::format("refit play: {}: {}\n", scriptPath, e.what());
            status = 2;
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit play: {}\n", e.what());
            status = 1;
        }
    }
    if (status != 0 || !capture)
        return status;
    std::vector<std::string> actual;
    {
        std::istringstream lines(captured.str());
        for (std::string line; std::getline(lines, line);)
            actual.push_back(line);
    }
    if (writeExpect) {
        std::ofstream(expectPath) << captured.str();
        std::cout << fmt::format("refit play: wrote {}\n", expectPath);
        return 0;
    }
    std::vector<std::string> expected;
    {
        std::ifstream in(expectPath);
        if (!in) {
            std::cerr << fmt::format("refit play: {}: cannot open the expected output\n",
                                     expectPath);
            return 2;
        }
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
    }
    std::string difference = compareLines(actual, expected);
    if (!difference.empty()) {
        std::cerr << fmt::format("refit play: the output differs from {} at {}\n", expectPath,
                                 difference);
        return 3;
    }
    std::cout << fmt::format("refit play: {} lines as expected in {}\n", actual.size(), expectPath);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    host::registerInputSteps();
    CLI::App app{"refit: the exhibit host and its authoring tools"};
    app.require_subcommand(1);

    std::string assets;
    app.add_option("--assets", assets, "The assets folder (default: found from the target)");

    auto* playCmd = app.add_subcommand("play", "Play a scene or project headless under a script");
    std::string playTarget, scriptPath, expectPath;
    bool writeExpect = false;
    playCmd->add_option("target", playTarget, "Scene file, project file or project folder")
        ->required();
    playCmd->add_option("--script", scriptPath, "The script of steps (JSON)")->required();
    playCmd->add_option("--expect", expectPath, "Compare the output with this file");
    playCmd->add_flag("--write-expect", writeExpect,
                      "Write the output to the --expect file instead");

    auto* runCmd = app.add_subcommand("run", "Play the exhibit from the project's first scene");
    host::RunOptions runOptions;
    runCmd->add_option("target", runOptions.target, "Project folder or scene (default: assets)");
    auto* secondsOption =
        runCmd->add_option("--seconds", runOptions.seconds, "How long to play (headless: 10)");
    runCmd->add_option("--dt", runOptions.dt, "Frame time of a headless run");
    runCmd->add_flag("--headless", runOptions.headless, "No window even when a display is there");
    runCmd->add_option("--width", runOptions.width, "Screen width");
    runCmd->add_option("--height", runOptions.height, "Screen height");
    runCmd->add_option("--frames", runOptions.framesDir, "Headless: write frames as PNG here");
    runCmd->add_option("--frame-every", runOptions.frameEvery, "Seconds between written frames");
    runCmd->add_option("--screenshot", runOptions.screenshot, "Headless: the last frame as PNG");
    runCmd->add_option("--track-after", runOptions.trackAfter,
                       "Desktop emulation: seconds until the target is found (-1: never)");

    auto* specimenCmd = app.add_subcommand(
        "generate-specimen", "Make the sample specimen: a nodule fractured into pieces, as glTF");
    SpecimenOptions specimen;
    std::string specimenOut = specimen.output.string();
    specimenCmd->add_option("--pieces", specimen.pieces, "How many pieces");
    specimenCmd->add_option("--seed", specimen.seed, "The seed; the same seed gives the same file");
    specimenCmd->add_option("--out", specimenOut, "The .gltf or .glb file to write");

    auto* videoDataCmd = app.add_subcommand(
        "video-data", "Fill the records' piece codes, clip numbers and start times from the "
                      "video-data text file");
    authoring::VideoDataToolOptions videoData;
    videoDataCmd->add_option("--text", videoData.textFile, "The text file, inside assets/");
    videoDataCmd->add_option("--records", videoData.records,
                             "The record files in the file's piece order (default: records/)");

    auto* markerCmd = app.add_subcommand(
        "capture-markers", "Write each record's hit-marker pose from a scene's marker objects");
    std::string markerScene;
    markerCmd->add_option("scene", markerScene, "The scene holding the markers")->required();

    host::MakeTargetOptions makeTargetOptions;
    auto* makeTargetCmd = host::addMakeTargetCommand(app, makeTargetOptions);

    CLI11_PARSE(app, argc, argv);
    if (*makeTargetCmd) {
        makeTargetOptions.assets = assets;
        return host::makeTarget(makeTargetOptions);
    }
    if (*videoDataCmd || *markerCmd) {
        Log::instance().setEcho(true);
        try {
            host::Target t = host::findTarget("", assets);
            World world(t.assetsRoot);
            authoring::ToolResult result =
                *videoDataCmd ? authoring::runVideoDataTool(world, videoData)
                              : authoring::runMarkerPoseCapture(world, markerScene);
            std::cout << fmt::format("refit {}: {} record files written, {} unchanged\n",
                                     *videoDataCmd ? "video-data" : "capture-markers",
                                     result.written.size(), result.unchanged.size());
            if (!result.ok) {
                std::cerr << fmt::format("refit: {}\n", result.error);
                return 1;
            }
            return 0;
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit: {}\n", e.what());
            return 1;
        }
    }
    if (*specimenCmd) {
        specimen.output = specimenOut;
        try {
            SpecimenSummary summary = generateSpecimen(specimen);
            std::cout << fmt::format("refit generate-specimen: {} pieces, volume {:.6f} of the "
                                     "nodule's {:.6f}, written to {}\n",
                                     summary.pieces, summary.volume, summary.noduleVolume,
                                     specimenOut);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit generate-specimen: {}\n", e.what());
            return 1;
        }
    }
    if (*playCmd)
        return play(playTarget, assets, scriptPath, expectPath, writeExpect);
    if (*runCmd) {
        runOptions.assets = assets;
        runOptions.secondsGiven = secondsOption->count() > 0;
        return host::run(runOptions);
    }
    return 0;
}
