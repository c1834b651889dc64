// The picture a window shows is the picture a headless run saves: the same colours, opaque.
// Needs a display: CTest runs it under Xvfb (see CMakeLists.txt), elsewhere it is skipped.

#include "platform/backends/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/Reflection.h"
#include "platform/window/WindowFactory.h"

#include "support/TestWorld.h"

namespace refit::test {
namespace {

class WindowPicture : public WorldTest {
protected:
    WindowPicture() { registerRender(TypeRegistry::instance()); }
};

TEST_F(WindowPicture, AFrameSavedIsThePictureTheWindowShows) {
    if (!displayAvailable())
        GTEST_SKIP() << "no display";
    auto screen = openScreen(*world, {.window = true, .width = 96, .height = 64, .vsync = false});
    ASSERT_TRUE(screen->windowed());
    screen->setScreenSize(96, 64);
    // The default camera's background (alpha 0), a slanted shape for the edge smoothing, and a
    // half-transparent one over it.
    auto& cameraObject = createObject("Main Camera");
    cameraObject.setPosition({0, 0, -5});
    cameraObject.addComponent<Camera>().clearFlags = CameraClearFlags::SolidColor;
    auto shape = [&](const char* name, Vec3 at, Rgba color, const char* shader) {
        auto& o = createObject(name);
        o.setPosition(at);
        o.setLocalEulerAngles({0, 0, 25});
        o.addComponent<MeshFilter>().mesh = primitives::quad(2);
        auto material = std::make_shared<Material>(shader);
        material->setColor(color);
        o.addComponent<MeshRenderer>().setSharedMaterial(material);
    };
    shape("Slab", {0.5f, 0, 0}, {1, 1, 1, 1}, "Refit/Unlit");
    shape("Glass", {-0.5f, 0, -1}, {1, 0, 0, 0.5f}, "Refit/Transparent");
    Graphics::of(*world).setSmoothEdges(true);
    step();

    Texture saved = screen->readPixels(); // what --screenshot and --frames write
    Texture shown = GlRenderer::install(*world).readWindowPixels();
    ASSERT_EQ(shown.width(), saved.width());
    ASSERT_EQ(shown.height(), saved.height());
    int different = 0;
    for (std::size_t i = 0; i < saved.pixels().size(); ++i)
        different += saved.pixels()[i] != shown.pixels()[i] ? 1 : 0;
    EXPECT_EQ(different, 0);
    const std::uint8_t* corner = saved.pixels().data();
    EXPECT_EQ(corner[3], 255);
    EXPECT_GT(corner[2], corner[0]) << "the default camera's blue";
}

} // namespace
} // namespace refit::test
