#pragma once
// Picks the window backend: a GLFW window when one is asked for and a display is there, the
// EGL headless context otherwise.

#include "platform/window/Window.h"

#include <memory>

namespace refit {

// Opens the backend the options and the machine allow, with its OpenGL context current. Throws
// std::runtime_error saying what failed when no context can be made.
std::unique_ptr<Window> openWindow(const WindowOptions& options);

// Begins, on a thread of its own, the part of opening options' backend that needs nothing else:
// for the headless context, initialising the display, which loads the software rasterizer (a
// large library: some 40 ms). Other start-up work runs meanwhile; openWindow waits for it. A
// failure here is left to openWindow to report. Does nothing for a window. A caller that may
// return without opening one calls finishPreparingWindow first: a process that exits while the
// driver is still loading on that thread can hang or abort in its exit handlers.
void prepareWindow(const WindowOptions& options);

// Waits until what prepareWindow began has finished; at once when nothing was begun.
void finishPreparingWindow();

// True when a display is there to open a window on ($DISPLAY set and not empty).
bool displayAvailable();

} // namespace refit
