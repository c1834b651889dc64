/*
 * Opens a screen with no display available and checks that it falls back to drawing without a
 * window. The test sets the size, steps the world once with a green camera, saves the picture and
 * loads it back as a texture to read a pixel.
 */
#include "platform/backends/Screen.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/Texture.h"
#include "platform/scene/Reflection.h"

#include "support/TestWorld.h"

#include <cstdlib>

namespace refit::test {
namespace {

class ScreenTest : public WorldTest {
protected:
    ScreenTest() { registerRender(TypeRegistry::instance()); }
};

TEST_F(ScreenTest, WithoutADisplayTheScreenIsHeadlessAndShowsTheWorldInImages) {
    // Has to come before openScreen, which is asked for a window and must find no display. The
    // change applies to the whole process.
    unsetenv("DISPLAY");
    auto screen = openScreen(*world, {.window = true, .width = 64, .height = 32});
    EXPECT_FALSE(screen->windowed());
    EXPECT_NE(screen->description().find("OpenGL"), std::string::npos) << screen->description();
    screen->setScreenSize(48, 24);
    EXPECT_EQ(Graphics::of(*world).screenWidth(), 48);
    EXPECT_EQ(Graphics::of(*world).screenHeight(), 24);

    auto& camera = createObject("Main Camera").addComponent<Camera>();
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0, 1, 0, 1};
    step();
    // Headless there is nothing to play in: the world is not stepped.
    screen->play([](World& w) { w.requestQuit(); });
    // Still the one frame from step(), and the quit request is absent because the callback was
    // never run.
    EXPECT_EQ(world->frameCount(), 1);
    EXPECT_FALSE(world->quitRequested());

    screen->savePng(::testing::TempDir() + "refit-screen.png");
    AssetStore store(::testing::TempDir());
    auto image = store.load<Texture>("refit-screen.png");
    ASSERT_EQ(image->width(), 48);
    ASSERT_EQ(image->height(), 24);
    // Four bytes a pixel, row 12, column 24: 4 * (12 * 48 + 24) = byte 2400.
    const std::uint8_t* centre = image->pixels().data() + 4 * (12 * 48 + 24);
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
    EXPECT_THROW(screen->savePng("/nonexistent-dir/x.png"), std::exception);
}

} // namespace
} // namespace refit::test
