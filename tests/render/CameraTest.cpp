/*
 * Checks how a camera copies settings, maps between world and screen, turns its rect into pixels,
 * is picked as the main one and filters layers, and how the screen size is set. The tests before
 * the last build cameras through the fixture on a 200 × 100 screen, and the expected pixel numbers
 * follow from that size. Points go to pixels and back as rays, so the two directions check each
 * other. The last test makes a world of its own.
 */
#include "support/TestWorld.h"

#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"
#include "platform/render/Graphics.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/RenderImage.h"
#include "platform/render/ShaderLibrary.h"

#include <cmath>
#include <limits>

namespace refit::test {

class CameraTest : public WorldTest {
protected:
    // The render types are registered before a test adds its first Camera. With a 2:1 screen, an
    // aspect taken the wrong way round shows as 0.5 instead of 2.
    CameraTest() {
        registerRender(TypeRegistry::instance());
        Graphics::of(*world).setScreenSize(200, 100);
    }
    Camera& camera(const std::string& name, Vec3 at = {0, 0, 0}) {
        auto& o = createObject(name);
        o.setPosition(at);
        return o.addComponent<Camera>();
    }
};

TEST_F(CameraTest, CopyFromTakesEverySettingAndThePlacementButNotTheLists) {
    Camera& from = camera("From", {1, 2, 3});
    from.sceneObject().setLocalEulerAngles({0, 90, 0});
    from.fieldOfView = 35;
    from.nearClipPlane = 0.1f;
    from.farClipPlane = 50;
    from.clearFlags = CameraClearFlags::Depth;
    from.backgroundColor = {1, 0, 0, 1};
    from.cullingMask = 1 << 8;
    from.depth = 3;
    from.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{16, 16});
    from.depthTextureMode = 1;
    from.setReplacementShader(ShaderLibrary::of(*world).find("Hidden/DrawSimple"), "X");
    from.addCommandList(CameraEvent::BeforeImageEffects, std::make_shared<CommandList>("L"));
    Camera& to = camera("To");
    to.copyFrom(from);
    EXPECT_EQ(to.sceneObject().position(), from.sceneObject().position());
    // Both directions have length 1, so a dot product of 1 means they agree; the tolerance leaves
    // room for rounding in the quarter turn.
    EXPECT_NEAR(glm::dot(to.sceneObject().forward(), from.sceneObject().forward()), 1, 1e-5);
    EXPECT_EQ(to.fieldOfView, 35);
    EXPECT_EQ(to.nearClipPlane, 0.1f);
    EXPECT_EQ(to.farClipPlane, 50);
    EXPECT_EQ(to.clearFlags, CameraClearFlags::Depth);
    EXPECT_EQ(to.backgroundColor, from.backgroundColor);
    EXPECT_EQ(to.cullingMask, 1 << 8);
    EXPECT_EQ(to.depth, 3);
    EXPECT_EQ(to.targetTexture, from.targetTexture);
    EXPECT_EQ(to.depthTextureMode, 1);
    EXPECT_EQ(to.replacementShader(), from.replacementShader());
    EXPECT_EQ(to.replacementTag(), "X");
    // From holds one list at this event, so an empty result shows that lists stay with the camera
    // they were added to.
    EXPECT_TRUE(to.commandLists(CameraEvent::BeforeImageEffects).empty());
}

TEST_F(CameraTest, ScreenPointsAndRaysMatchTheView) {
    Camera& cam = camera("Main Camera", {0, 0, -5});
    EXPECT_FLOAT_EQ(cam.aspect(), 2);
    // The camera stands at z = -5 and looks along +z, so the origin lands in the middle of the
    // screen and z gives its distance of 5.
    Vec3 centre = cam.worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 50, 1e-3);
    EXPECT_NEAR(centre.z, 5, 1e-4);
    // +x is to the right, +y up on the screen.
    EXPECT_GT(cam.worldToScreenPoint({1, 0, 0}).x, 100);
    EXPECT_GT(cam.worldToScreenPoint({0, 1, 0}).y, 50);
    Ray ray = cam.screenPointToRay({100, 50});
    EXPECT_NEAR(glm::dot(ray.direction, Vec3(0, 0, 1)), 1, 1e-5);
    // An off-centre point shows errors in aspect or sign that the centre hides. The direction is
    // compared from the ray's own origin, which need not be the camera's position.
    Vec3 p = cam.worldToScreenPoint({0.7f, -0.4f, 2});
    Ray back = cam.screenPointToRay({p.x, p.y});
    Vec3 toPoint = glm::normalize(Vec3(0.7f, -0.4f, 2) - back.origin);
    EXPECT_NEAR(glm::dot(back.direction, toPoint), 1, 1e-5);
    cam.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{50, 50});
    EXPECT_EQ(cam.pixelWidth(), 50);
    EXPECT_FLOAT_EQ(cam.aspect(), 1);
}

TEST_F(CameraTest, ARectGivesTheViewportInWholePixelsAndAnUnusableOneTheWholeImage) {
    Camera& cam = camera("Main Camera");
    const float inf = std::numeric_limits<float>::infinity();
    // Edges are rounded, not sizes: the middle third of 200 runs from 66.67 to 133.33, so from 67
    // to 133, a width of 66 where rounding the width itself would give 67. The sliver at 0.999
    // starts at 199.8, which would round to 200, past the last column, so it is held at 199.
    struct Case {
        Vec4 rect;
        PixelRect viewport;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 200, 100}},
        {{0.5f, 0.25f, 0.5f, 0.5f}, {100, 25, 100, 50}},
        {{1 / 3.0f, 0.1f, 1 / 3.0f, 0.8f}, {67, 10, 66, 80}},
        // Clipped to the image.
        {{0.25f, 0, 0.5f, 1.2f}, {50, 0, 100, 100}},
        {{-0.5f, 0, 1, 1}, {0, 0, 100, 100}},
        // Slivers keep a pixel.
        {{0.5f, 0.5f, 0.001f, 0.5f}, {100, 50, 1, 50}},
        {{0.999f, 0, 0.2f, 1}, {199, 0, 1, 100}},
        // No area, nothing inside, or not a number: the whole image.
        {{0.2f, 0.2f, 0, 0.5f}, {0, 0, 200, 100}},
        {{0.2f, 0.2f, -0.3f, 0.5f}, {0, 0, 200, 100}},
        {{1.2f, 0, 0.5f, 1}, {0, 0, 200, 100}},
        {{0, -2, 1, 1}, {0, 0, 200, 100}},
        {{NAN, 0, 1, 1}, {0, 0, 200, 100}},
        {{0, 0, inf, 1}, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        cam.rect = c.rect;
        PixelRect v = cam.viewportFor(200, 100);
        EXPECT_EQ(v, c.viewport) << c.rect.x << " " << c.rect.y << " " << c.rect.z << " "
                                 << c.rect.w << ": " << v.x << " " << v.y << " " << v.width << " "
                                 << v.height;
    }
}

TEST_F(CameraTest, AFramedViewDrawsIntoItsRectAndRaysGoThroughTheSamePoints) {
    // The right half's left half: 50 × 100 pixels from x = 100, a view half as wide as high.
    Camera& cam = camera("Main Camera", {0, 0, -5});
    cam.rect = {0.5f, 0, 0.25f, 1};
    EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
    Vec3 centre = cam.worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 125, 1e-3);
    EXPECT_NEAR(centre.y, 50, 1e-3);
    // The view's edges at 5 m: half the height is 5 tan 30°, half the width half of that.
    const float up = 5 * std::tan(glm::radians(30.0f)), side = up * 0.5f;
    // Here up is about 2.89 and side about 1.44. Screen points count from the image's corner, not
    // the view's, so the view's left and right edges are 100 and 150.
    EXPECT_NEAR(cam.worldToScreenPoint({0, up, 0}).y, 100, 1e-2);
    EXPECT_NEAR(cam.worldToScreenPoint({side, 0, 0}).x, 150, 1e-2);
    EXPECT_NEAR(cam.worldToScreenPoint({-side, 0, 0}).x, 100, 1e-2);
    Ray ray = cam.screenPointToRay({125, 50});
    EXPECT_NEAR(glm::dot(ray.direction, Vec3(0, 0, 1)), 1, 1e-5);
    Vec3 p = cam.worldToScreenPoint({0.3f, -0.4f, 2});
    Ray back = cam.screenPointToRay({p.x, p.y});
    EXPECT_NEAR(glm::dot(back.direction, glm::normalize(Vec3(0.3f, -0.4f, 2) - back.origin)), 1,
                1e-5);
    // The lens shift counts in halves of the view, not of the screen.
    cam.lensShift = {0.5f, 0};
    // Half of the view's half width of 25 is 12.5, which moves 125 to 137.5; halves of the 200
    // pixel screen would give 175.
    EXPECT_NEAR(cam.worldToScreenPoint({0, 0, 0}).x, 137.5f, 1e-3);
}

TEST_F(CameraTest, MainIsTheMarkedCameraElseTheLowestScreenCamera) {
    EXPECT_EQ(Camera::main(*world), nullptr);
    Camera& high = camera("High");
    high.depth = 2;
    Camera& low = camera("Low");
    low.depth = -1;
    Camera& offscreen = camera("Offscreen");
    // This is the lowest depth of the three, yet the camera is passed over because it draws into
    // an image.
    offscreen.depth = -5;
    offscreen.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{8, 8});
    EXPECT_EQ(Camera::main(*world), &low);
    high.isMain = true;
    EXPECT_EQ(Camera::main(*world), &high);
    high.setEnabled(false);
    EXPECT_EQ(Camera::main(*world), &low);
}

TEST_F(CameraTest, CullingMaskBitsAreTakenModulo32) {
    Camera& cam = camera("Cam");
    // Shifting an unsigned 1 reaches the top bit without overflowing a signed int. Layer -1 wraps
    // to 31 and so tests the same bit.
    cam.cullingMask = static_cast<int>(1u << 31);
    EXPECT_TRUE(cam.drawsLayer(31));
    EXPECT_TRUE(cam.drawsLayer(-1));
    EXPECT_FALSE(cam.drawsLayer(0));
    cam.cullingMask = -1;
    for (int layer : {0, 5, 8, 31})
        EXPECT_TRUE(cam.drawsLayer(layer));
}

TEST_F(CameraTest, ScreenSizeComesFromTheProjectSettings) {
    Project p;
    p.settings.screenWidth = 1081;
    p.settings.screenHeight = 1920;
    p.settings.antiAliasing = 4;
    World other;
    other.setProject(p);
    auto& g = Graphics::of(other);
    EXPECT_EQ(g.screenWidth(), 1081);
    EXPECT_EQ(g.screenHeight(), 1920);
    EXPECT_EQ(g.antiAliasing(), 4);
    // Zero and negative sizes both end as 1, which keeps width divided by height defined.
    g.setScreenSize(0, -3);
    EXPECT_EQ(g.screenWidth(), 1);
    EXPECT_EQ(g.screenHeight(), 1);
}

} // namespace refit::test
