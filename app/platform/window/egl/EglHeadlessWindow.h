#pragma once
// The headless window backend: an OpenGL 3.3 core context on an EGL display without any
// surface (Mesa's surfaceless platform, or the device platform), drawing into framebuffer
// objects only. Nothing is shown and no input comes from it.

#include "platform/window/Window.h"

namespace refit {

class EglHeadlessWindow : public Window {
public:
    // Makes the context and makes it current. Throws std::runtime_error saying what failed.
    EglHeadlessWindow();
    ~EglHeadlessWindow() override;
    // The process's headless display, initialised (once; the driver is loaded then). Thread-safe.
    // Throws std::runtime_error saying what failed.
    static void* initialiseDisplay();

    bool windowed() const override { return false; }
    void framebufferSize(int& width, int& height) const override { width = height = 0; }
    void setSize(int, int) override {}
    bool swapAndPoll() override { return true; }
    void forwardInput(Input*) override {}

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

} // namespace refit
