#include "refit/Run.h"

#include "platform/ar/Tracking.h"
#include "platform/ar/cv/ImageTrackingSystem.h"
#include "platform/backends/Screen.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/HeapTrim.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "platform/window/WindowFactory.h"
#include "refit/Console.h"
#include "refit/Project.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace refit::host {

namespace {
// Without a camera, --track-after shows the targets after a moment, as a visitor pointing the
// camera at the card would.
void emulateTracking(World& world, const RunOptions& options, bool& done) {
    double trackAfter = options.trackAfter;
    if (!options.trackAfterGiven || done || trackAfter < 0 || world.time().realTime < trackAfter)
        return;
    done = true;
    for (TrackedTarget* t : world.findComponents<TrackedTarget>(true))
        t->setStatus(TrackingStatus::Tracked);
}
} // namespace

void installArCamera(World& world, const RunOptions& options, bool synthetic) {
    if (options.trackAfterGiven)
        return;
    ar::ArCameraOptions camera;
    if (synthetic)
        camera.source = ar::ArCameraOptions::Source::Synthetic;
    if (!options.camera.empty()) {
        camera.source = ar::ArCameraOptions::Source::Device;
        camera.location = options.camera;
    } else if (!options.cameraFile.empty()) {
        camera.source = ar::ArCameraOptions::Source::File;
        camera.location = options.cameraFile;
    }
    camera.calibration = options.calibration;
    camera.syntheticPath = options.syntheticPath;
    ar::ImageTrackingSystem::install(world, camera);
}

int run(const RunOptions& options) {
    if (std::string wrong = checkRunOptions(options); !wrong.empty()) {
        std::cerr << fmt::format("refit run: {}\n", wrong);
        return 2;
    }
    std::unique_ptr<RunConsole> console;
    try {
        console = std::make_unique<RunConsole>(std::cout,
                                               options.verbose ? RunConsole::Detail::Verbose
                                               : options.quiet ? RunConsole::Detail::Quiet
                                                               : RunConsole::Detail::Person,
                                               options.logFile, isatty(STDOUT_FILENO) == 1);
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 2;
    }
    WindowOptions window;
    window.window = !options.headless;
    window.fullscreen = options.fullscreen;
    window.width = options.width;
    window.height = options.height;
    // The headless display loads its driver while the project and its first scene load. Every
    // way out of this function waits for it, before the process's exit handlers run.
    prepareWindow(window);
    struct PreparedWindow {
        ~PreparedWindow() { finishPreparingWindow(); }
    } preparedWindow;
    std::unique_ptr<World> world;
    Target target;
    try {
        target = findTarget(options.target, options.assets);
        world = openWorld(target, options.language);
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 1;
    }
    if (Scene* first = world->activeScene())
        console->say(
            fmt::format("scene: {}", first->path().empty() ? first->name() : first->path()));
    console->watch(*world);
    HeapTrim::install(*world);
    std::unique_ptr<Screen> renderer;
    try {
        renderer = openScreen(*world, window);
        renderer->setScreenSize(options.width, options.height);
        UiSystem::of(*world).screenDpi =
            static_cast<float>(options.dpi > 0 ? options.dpi : renderer->dotsPerInch());
    } catch (const std::exception& e) {
        logWarning("refit run: no rendering: {}", e.what());
        if (!options.verbose)
            console->say(fmt::format("warning: no rendering: {}", e.what()));
    }
    std::string visit;
    if (!renderer || !renderer->windowed())
        visit = visitScriptOf(options, target.assetsRoot, target.scene.empty());
    installArCamera(*world, options, !visit.empty());
    bool tracked = false;
    // Before the window opens its loop, so that a folder that cannot be made fails at once.
    if (!options.framesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.framesDir, ec);
        if (ec || !std::filesystem::is_directory(options.framesDir)) {
            std::cerr << fmt::format("refit run: --frames {}: cannot make the folder: {}\n",
                                     options.framesDir,
                                     ec ? ec.message() : "a file of that name is in the way");
            return 1;
        }
    }
    // --frames and --screenshot, the same in a window and headless.
    double nextFrame = 0;
    int written = 0;
    bool framesFailed = false;
    auto writeFrameWhenDue = [&](const World& w) {
        if (options.framesDir.empty() || w.time().realTime < nextFrame)
            return;
        nextFrame += options.frameEvery;
        try {
            renderer->savePng(fmt::format("{}/frame_{:04}.png", options.framesDir, written++));
        } catch (const std::exception& e) {
            // The operator asked for every frame: a missing one ends the run as a failure.
            logError(e.what());
            framesFailed = true;
        }
    };
    auto finish = [&](bool pictureShown) {
        if (pictureShown && !options.screenshot.empty()) {
            try {
                renderer->savePng(options.screenshot);
                console->say(fmt::format("wrote {}", options.screenshot));
            } catch (const std::exception& e) {
                logError(e.what());
                return 1;
            }
        }
        if (written > 0)
            console->say(fmt::format("wrote {} frames to {}", written, options.framesDir));
        console->say(fmt::format("{} frames played", world->frameCount()));
        return framesFailed ? 1 : 0;
    };
    if (renderer && renderer->windowed()) {
        renderer->play([&](World& w) {
            if (w.frameCount() == 1)
                logInfo(FirstFrameShown);
            console->frame(w);
            // perFrame runs before the step: the screen image is still the frame just shown, so
            // the frames written are the pictures the window showed, at the times headless has.
            if (w.frameCount() >= 1) {
                writeFrameWhenDue(w);
                if (framesFailed)
                    w.requestQuit();
            }
            if (Input* input = w.findSystem<Input>(); input && input->keyPressed("Escape"))
                w.requestQuit();
            emulateTracking(w, options, tracked);
            if (options.secondsGiven && w.time().realTime >= options.seconds)
                w.requestQuit();
        });
        console->frame(*world);
        // However the window ended (Escape, closed, --seconds), its last picture is still the
        // screen image.
        return finish(world->frameCount() > 0);
    }
    if (!visit.empty()) {
        if (!renderer) {
            std::cerr << "refit run: the visit cannot be recorded without rendering\n";
            return 1;
        }
        return playVisit(*world, *renderer, *console, options, visit);
    }
    while (world->time().realTime < options.seconds && !world->quitRequested() && !framesFailed) {
        emulateTracking(*world, options, tracked);
        world->step(options.dt);
        if (renderer && world->frameCount() == 1) {
            renderer->readPixels(); // headless, a frame is shown once it is drawn to the end
            logInfo(FirstFrameShown);
        }
        console->frame(*world);
        if (renderer)
            writeFrameWhenDue(*world);
    }
    return finish(renderer != nullptr);
}

} // namespace refit::host
