#pragma once
// Picks the window backend: a GLFW window when one is asked for and a display is there, the
// EGL headless context otherwise.

#include "platform/window/Window.h"

#include <memory>

namespace refit {

// Opens the backend the options and the machine allow, with its OpenGL context current. Throws
// std::runtime_error saying what failed when no context can be made.
std::unique_ptr<Window> openWindow(const WindowOptions& options);

// True when a display is there to open a window on ($DISPLAY set and not empty).
bool displayAvailable();

} // namespace refit
