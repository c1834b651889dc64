#include "refit/Run.h"

#include "platform/ar/Tracking.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/gl/GlRenderer.h"
#include "refit/Project.h"

#include <GLFW/glfw3.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace refit::host {

namespace {
// Until the image tracker lands the desktop emulation shows the target after a moment, as a
// visitor pointing the camera at the card would.
void emulateTracking(World& world, double trackAfter, bool& done) {
    if (done || trackAfter < 0 || world.time().realTime < trackAfter)
        return;
    done = true;
    for (TrackedTarget* t : world.findComponents<TrackedTarget>(true))
        t->setStatus(TrackingStatus::Tracked);
}
// The window's mouse and keys feed the input system: the mouse is the first finger.
Input* windowInput = nullptr;

void forwardWindowInput(GLFWwindow* window, Input& input) {
    windowInput = &input;
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double x, double y) {
        if (windowInput)
            windowInput->pointerMove({static_cast<float>(x), static_cast<float>(y)});
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        if (!windowInput || button > 2)
            return;
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        if (action == GLFW_PRESS)
            windowInput->pointerDown(p, button);
        else if (action == GLFW_RELEASE)
            windowInput->pointerUp(p, button);
    });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double dy) {
        if (windowInput)
            windowInput->scrollWheel(static_cast<float>(dy));
    });
    glfwSetKeyCallback(window, [](GLFWwindow*, int key, int, int action, int) {
        if (!windowInput || action == GLFW_REPEAT)
            return;
        std::string name = key == GLFW_KEY_LEFT_ALT ? "LeftAlt"
                           : key == GLFW_KEY_ESCAPE ? "Escape"
                           : key == GLFW_KEY_SPACE  ? "Space"
                           : key == GLFW_KEY_LEFT   ? "LeftArrow"
                           : key == GLFW_KEY_RIGHT  ? "RightArrow"
                           : key >= 32 && key < 127 ? std::string(1, static_cast<char>(key))
                                                    : "";
        if (name.empty())
            return;
        if (action == GLFW_PRESS)
            windowInput->keyDown(name);
        else
            windowInput->keyUp(name);
    });
}
} // namespace

int run(const RunOptions& options) {
    if (std::string wrong = checkRunOptions(options); !wrong.empty()) {
        std::cerr << fmt::format("refit run: {}\n", wrong);
        return 2;
    }
    std::unique_ptr<World> world;
    try {
        world = openWorld(findTarget(options.target, options.assets));
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 1;
    }
    bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    bool windowed = display && !options.headless;
    GlRenderer* renderer = nullptr;
    try {
        GlContext::Options gl;
        gl.window = windowed;
        gl.width = options.width;
        gl.height = options.height;
        renderer = &GlRenderer::install(*world, gl);
        renderer->setScreenSize(options.width, options.height);
    } catch (const std::exception& e) {
        logWarning(fmt::format("refit run: no rendering: {}", e.what()));
        windowed = false;
    }
    bool tracked = false;
    if (windowed && renderer && renderer->windowed()) {
        if (GlContext* context = GlContext::current(); context && context->window())
            forwardWindowInput(context->window(), Input::of(*world));
        renderer->runWindowed([&](World& w) {
            emulateTracking(w, options.trackAfter, tracked);
            if (options.secondsGiven && w.time().realTime >= options.seconds)
                w.requestQuit();
        });
        logInfo(fmt::format("refit run: {} frames played", world->frameCount()));
        windowInput = nullptr;
        return 0;
    }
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
    double nextFrame = 0;
    int written = 0;
    bool framesFailed = false;
    while (world->time().realTime < options.seconds && !world->quitRequested() && !framesFailed) {
        emulateTracking(*world, options.trackAfter, tracked);
        world->step(options.dt);
        if (renderer && !options.framesDir.empty() && world->time().realTime >= nextFrame) {
            nextFrame += options.frameEvery;
            try {
                renderer->savePng(fmt::format("{}/frame_{:04}.png", options.framesDir, written++));
            } catch (const std::exception& e) {
                // The operator asked for every frame: a missing one ends the run as a failure.
                logError(e.what());
                framesFailed = true;
            }
        }
    }
    if (renderer && !options.screenshot.empty()) {
        try {
            renderer->savePng(options.screenshot);
            logInfo(fmt::format("refit run: wrote {}", options.screenshot));
        } catch (const std::exception& e) {
            logError(e.what());
            return 1;
        }
    }
    logInfo(fmt::format("refit run: {} frames played", world->frameCount()));
    return framesFailed ? 1 : 0;
}

} // namespace refit::host
