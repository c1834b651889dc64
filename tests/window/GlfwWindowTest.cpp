#include "platform/window/WindowFactory.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace refit::test {
namespace {

// Needs a display: CTest runs it under Xvfb (see CMakeLists.txt), elsewhere it is skipped.
TEST(GlfwWindow, OpensAtTheAskedSizeWithItsContextCurrent) {
    if (!displayAvailable())
        GTEST_SKIP() << "no display";
    auto window = openWindow({.window = true, .width = 320, .height = 200, .vsync = false});
    ASSERT_TRUE(window->windowed());
    EXPECT_NE(glfwGetCurrentContext(), nullptr);
    int width = 0, height = 0;
    window->framebufferSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->swapAndPoll());
    window.reset();
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);
}

} // namespace
} // namespace refit::test
