// refit: the exhibit host. `refit run` plays the exhibit; `refit play` plays a scene under a
// script and prints JSON lines; the authoring tools are subcommands too.

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/SceneFile.h"
#include "refit/Project.h"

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

int run(const std::string& target, const std::string& assets, double seconds, float dt) {
    try {
        host::Target t = host::findTarget(target, assets);
        auto world = host::openWorld(t);
        double end = seconds;
        while (world->time().realTime < end && !world->quitRequested())
            world->step(dt);
        logInfo(fmt::format("refit run: {} frames played", world->frameCount()));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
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
    std::string runTarget;
    double seconds = 10;
    float dt = 1.0f / 30.0f;
    runCmd->add_option("target", runTarget, "Project folder or scene (default: the assets folder)");
    runCmd->add_option("--seconds", seconds, "How long to play headless");
    runCmd->add_option("--dt", dt, "Frame time of a headless run");

    CLI11_PARSE(app, argc, argv);
    if (*playCmd)
        return play(playTarget, assets, scriptPath, expectPath, writeExpect);
    if (*runCmd)
        return run(runTarget, assets, seconds, dt);
    return 0;
}
