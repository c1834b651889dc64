/*
 * Checks that openWindow gives a headless backend when DISPLAY is unset or empty, even if a window
 * was asked for. NoDisplay changes the process environment for the length of a test and puts it
 * back at the end. EGL's current context shows that the backend is live, and later that it is
 * gone.
 */
#include "platform/window/WindowFactory.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace refit::test {
namespace {

// Runs the test as on a machine without a display, whatever this one has.
class NoDisplay {
public:
    NoDisplay() {
        // Copied into a string, because the pointer from getenv need not outlive the unsetenv
        // below.
        if (const char* d = std::getenv("DISPLAY"))
            saved_ = d;
        unsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (saved_)
            setenv("DISPLAY", saved_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    // Empty when DISPLAY was not set at all, which is not the same as set to "".
    std::optional<std::string> saved_;
};

TEST(WindowFactory, WithoutADisplayEveryRequestIsHeadlessWithACurrentContext) {
    NoDisplay noDisplay;
    EXPECT_FALSE(displayAvailable());
    for (bool askForWindow : {false, true}) {
        auto window = openWindow({.window = askForWindow, .width = 320, .height = 200});
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->windowed());
        EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
        // Starting from -1 shows that the zeros are really written.
        int width = -1, height = -1;
        window->framebufferSize(width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        window->setSize(640, 480);
        EXPECT_TRUE(window->swapAndPoll());
        window.reset();
        // Closing the backend releases its context.
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    }
}

TEST(WindowFactory, AnEmptyDisplayCountsAsNone) {
    NoDisplay noDisplay;
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(displayAvailable());
    EXPECT_FALSE(openWindow({.window = true})->windowed());
}

} // namespace
} // namespace refit::test
