/*
 * Chooses a window backend at run time and can start the slow EGL display initialisation early.
 * One future, shared by the functions here, carries that early work to openWindow, which waits for
 * it before building either backend.
 */
#include "platform/window/WindowFactory.h"

#include "platform/window/egl/EglHeadlessWindow.h"
#include "platform/window/glfw/GlfwWindow.h"

#include <cstdlib>
#include <future>

namespace refit {

bool displayAvailable() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

namespace {
std::future<void>& preparing() {
    static std::future<void> work;
    return work;
}
} // namespace

void prepareWindow(const WindowOptions& options) {
    if ((options.window && displayAvailable()) || preparing().valid())
        return;
    preparing() = std::async(std::launch::async, [] { EglHeadlessWindow::initialiseDisplay(); });
}

void finishPreparingWindow() {
    // wait, unlike get, leaves the future valid and any stored exception unthrown, so a later
    // prepareWindow starts nothing again.
    if (preparing().valid())
        preparing().wait();
}

std::unique_ptr<Window> openWindow(const WindowOptions& options) {
    finishPreparingWindow();
    if (options.window && displayAvailable())
        return std::make_unique<GlfwWindow>(options);
    return std::make_unique<EglHeadlessWindow>();
}

} // namespace refit
