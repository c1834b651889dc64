#include "platform/window/WindowFactory.h"

#include "platform/window/egl/EglHeadlessWindow.h"
#include "platform/window/glfw/GlfwWindow.h"

#include <cstdlib>

namespace refit {

bool displayAvailable() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::unique_ptr<Window> openWindow(const WindowOptions& options) {
    if (options.window && displayAvailable())
        return std::make_unique<GlfwWindow>(options);
    return std::make_unique<EglHeadlessWindow>();
}

} // namespace refit
