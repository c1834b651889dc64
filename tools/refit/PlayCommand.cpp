// `refit play`: a scene or project headless under a script, printing JSON lines, optionally
// compared with (or written to) the expected output.

#include "refit/Command.h"

#include "flow/IdleReset.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/SceneFile.h"
#include "platform/backends/Screen.h"
#include "platform/render/Graphics.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "refit/Project.h"
#include "refit/TrackAfter.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <sstream>

namespace refit::host {

namespace {

// The command line parser writes straight into these fields, so the initial values are the
// defaults of options left out.
struct PlayOptions {
    std::string target, script, expect;
    std::string language; // empty: the project's
    bool writeExpect = false;
    bool render = false;
    std::string framesDir; // with render: every frame as PNG here
    int width = 1280;
    int height = 720;
    bool sized = false; // --width or --height given: without --render too, the screen's size
    double dpi = 0;     // the screen's density for the UI's physical size; 0: a tablet's
    // Every target is reported tracked this long after its scene loads (negative: never), as a
    // camera finding the card would: scripts written for `refit run`'s camera play here.
    double trackAfter = -1;
};

// What the screen shows, as a PNG (its folder made when needed); a ScriptError when it fails.
void savePng(Screen& screen, const std::string& file) {
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    std::error_code error;
    // A bare file name such as out.png has an empty parent, so no folder is made for it. A folder
    // that is already there counts as success.
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    if (error)
        throw ScriptError(
            fmt::format("{}: cannot make the folder: {}", parent.string(), error.message()));
    try {
        screen.savePng(file);
    } catch (const std::exception& e) {
        // Rethrown as the type for which play names the script and returns 2, where other
        // exceptions make it return 1.
        throw ScriptError(e.what());
    }
}

// Checks the options, parses the script, plays it on a fresh world, then writes or compares what
// was printed. Returns 0 on success, 1 when playing or writing the expected file fails, 2 for
// wrong options, a broken script or an unreadable expected file, and 3 when the output differs.
int play(const PlayOptions& o, const GlobalOptions& global) {
    // 0 stands for not given and passes. The range is tested in negated form so that NaN is
    // refused too: NaN >= 20 is false, which makes the negation true.
    if (o.dpi != 0 && !(o.dpi >= 20 && o.dpi <= 2000)) {
        std::cerr << fmt::format("refit play: --dpi {}: expected 20 to 2000 dots per inch\n",
                                 o.dpi);
        return 2;
    }
    if (o.writeExpect && o.expect.empty()) {
        std::cerr << "refit play: --write-expect needs --expect FILE\n";
        return 2;
    }
    // The script is read and parsed before a world exists, so a missing or malformed one ends the
    // command without loading a scene.
    nlohmann::json script;
    try {
        script = parseJsonText(readRegularFile(o.script, o.script));
    } catch (const AssetError& e) {
        std::cerr << fmt::format("refit play: {}\n", e.what());
        return 2;
    } catch (const JsonTextError& e) {
        std::cerr << fmt::format("refit play: {}: {}\n", o.script, e.what());
        return 2;
    }
    Log::instance().setEcho(false);
    std::ostringstream captured;
    bool capture = !o.expect.empty();
    // With --expect the JSON lines are held back for the comparison and stdout gets just the
    // closing message; without it they go to stdout directly. The buffer is declared outside the
    // block below because it is read after the world is gone.
    std::ostream& out = capture ? static_cast<std::ostream&>(captured) : std::cout;
    int status = 0;
    {
        // Declared outside the try so that the screen, the runner and the tracking timer, which
        // work on this world, are destroyed before it, also when an exception unwinds them.
        std::unique_ptr<World> world;
        try {
            Target t = findTarget(o.target, global.assets);
            world = std::make_unique<World>(t.assetsRoot);
            // Stays null without --render; the capture callback is then not set and --frames
            // writes nothing. It comes before the runner because the runner's callbacks refer to
            // it and must not outlive it.
            std::unique_ptr<Screen> screen;
            if (o.render) {
                screen =
                    openScreen(*world, {.window = false, .width = o.width, .height = o.height});
                screen->setScreenSize(o.width, o.height);
            }
            // The runner listens before the scene loads, so the load's own entries are printed.
            ScriptRunner runner(*world, out);
            int frame = 0;
            std::optional<TrackAfter> trackAfter;
            if (screen)
                runner.setCapture([&](const std::string& file) { savePng(*screen, file); });
            runner.setFrameHook([&] {
                // The picture is saved before the tracking timer moves on, so nothing the timer
                // changes in this call is in it. Numbering starts at frame_00000.png.
                if (screen && !o.framesDir.empty())
                    savePng(*screen, fmt::format("{}/frame_{:05}.png", o.framesDir, frame++));
                if (trackAfter)
                    trackAfter->frame();
            });
            // The project has to be in the world before setLanguage, which copies the current
            // project, changes its language and sets it again. In the other order loading a
            // project file would replace the chosen language.
            loadProjectFile(*world);
            if (o.dpi > 0)
                UiSystem::of(*world).screenDpi = static_cast<float>(o.dpi);
            // Layout, the view's framing and the pointer steps follow the screen's size even
            // when nothing is drawn.
            if (o.sized && !screen)
                Graphics::of(*world).setScreenSize(o.width, o.height);
            setLanguage(*world, o.language);
            IdleReset::install(*world);
            // 0 switches the timer on as well; a negative value leaves the optional empty and the
            // frame hook passes it by.
            if (o.trackAfter >= 0)
                trackAfter.emplace(*world, o.trackAfter);
            if (!t.scene.empty())
                world->loadScene(t.scene);
            else
                world->loadScene(0);
            runner.run(script);
        } catch (const ScriptError& e) {
            std::cerr << fmt::format("refit play: {}: {}\n", o.script, e.what());
            status = 2;
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit play: {}\n", e.what());
            status = 1;
        }
    }
    // A failed run stops here, so partial output is neither compared nor written over an existing
    // expected file. Without --expect there is nothing left to do, as the lines are already out.
    if (status != 0 || !capture)
        return status;
    std::vector<std::string> actual;
    {
        // getline gives no extra empty line for a final newline: "a\nb\n" and "a\nb" both become
        // two lines. The expected file is split the same way, so a missing newline at its end is
        // no difference.
        std::istringstream lines(captured.str());
        for (std::string line; std::getline(lines, line);)
            actual.push_back(line);
    }
    if (o.writeExpect) {
        try {
            // Writes the captured text as it was printed, not the split lines, so its line ends
            // are kept.
            writeFileAtomically(o.expect, captured.str());
        } catch (const AssetError& e) {
            std::cerr << fmt::format("refit play: --expect: {}\n", e.what());
            return 1;
        }
        std::cout << fmt::format("refit play: wrote {}\n", o.expect);
        return 0;
    }
    std::vector<std::string> expected;
    try {
        std::istringstream in(readRegularFile(o.expect, o.expect));
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
    } catch (const AssetError& e) {
        std::cerr << fmt::format("refit play: {} (the expected output)\n", e.what());
        return 2;
    }
    // An empty result means that both lists match; otherwise the text says where they part and
    // goes into the message.
    std::string difference = compareLines(actual, expected);
    if (!difference.empty()) {
        std::cerr << fmt::format("refit play: the output differs from {} at {}\n", o.expect,
                                 difference);
        return 3;
    }
    std::cout << fmt::format("refit play: {} lines as expected in {}\n", actual.size(), o.expect);
    return 0;
}

} // namespace

// Adds the subcommand and returns it with the function that plays it. That function keeps a
// reference to global, which must therefore live until it has run.
Command addPlayCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("play", "Play a scene or project headless under a script");
    // Shared because the parser fills the fields after this function has returned. The returned
    // lambda holds a copy of the pointer and so keeps them alive.
    auto o = std::make_shared<PlayOptions>();
    cmd->add_option("target", o->target, "Scene file, project file or project folder")->required();
    cmd->add_option("--script", o->script, "The script of steps (JSON)")->required();
    cmd->add_option("--language", o->language,
                    "The visitor's language, such as en or fr (default: the project's)");
    cmd->add_option("--expect", o->expect, "Compare the output with this file");
    cmd->add_flag("--write-expect", o->writeExpect,
                  "Write the output to the --expect file instead");
    cmd->add_flag("--render", o->render,
                  "Draw every frame headless, so cameras and image steps run and "
                  "{\"capture\": \"out.png\"} steps can write what the screen shows");
    cmd->add_option("--track-after", o->trackAfter,
                    "Every target is tracked this many seconds after its scene loads (as a "
                    "camera finding the card would; default: never)");
    cmd->add_option("--frames", o->framesDir, "With --render: every frame as PNG in this folder");
    auto* width = cmd->add_option("--width", o->width, "Screen width")->check(CLI::Range(16, 8192));
    auto* height =
        cmd->add_option("--height", o->height, "Screen height")->check(CLI::Range(16, 8192));
    cmd->add_option("--dpi", o->dpi,
                    "Screen density for the interface's size (default: a tablet's)");
    return {cmd, [o, &global, width, height] {
                // Counts are known only after parsing, hence the test in here. One option is
                // enough: --width 800 alone gives 800 by 720.
                o->sized = width->count() > 0 || height->count() > 0;
                return play(*o, global);
            }};
}

} // namespace refit::host
