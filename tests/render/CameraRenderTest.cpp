/*
 * Draws small scenes through the graphics device and checks the pixels that come out. Most tests
 * place cameras and shapes in the fixture's world, run frame(), and read the screen with at() or a
 * target image with readPixels(). Changing the scene and running frame() again shows what one
 * setting does. The two components defined first serve the test of image steps and report through
 * one shared list, which has to be cleared before use.
 */
#include "render/RenderFixture.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/CommandList.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/gl/GlDevice.h"

#include <string>
#include <vector>

namespace refit::test {

using CameraRenderTest = RenderTest;

// Image steps used by the tests: each records its name, then copies (or fails).
std::vector<std::string>& stepOrder() {
    // One list for the whole program run, so names from earlier frames stay until a test clears
    // them.
    static std::vector<std::string> order;
    return order;
}

class CopyStep : public Component {
    REFIT_TYPE(CopyStep, Component)
public:
    std::string label = "copy";
    void onImageRendered(RenderImage& source, RenderImage& destination) override {
        stepOrder().push_back(label);
        // Hands the picture on; without this copy the step would leave nothing in the destination.
        Graphics::of(world()).blit(source, &destination);
    }
};
// REFIT_TYPE declares bind, so it needs a body even with no members to bind.
void CopyStep::bind(TypeBuilder<CopyStep>&) {}

class FailingStep : public Component {
    REFIT_TYPE(FailingStep, Component)
public:
    void onImageRendered(RenderImage&, RenderImage&) override {
        stepOrder().push_back("fail");
        // Throws before anything is written to the destination, so the picture has to get past
        // this step without its help.
        throwNullReference("nothing here");
    }
};
void FailingStep::bind(TypeBuilder<FailingStep>&) {}

TEST_F(CameraRenderTest, DrawsALitShapeInItsColourOverTheClearColour) {
    addCamera("Main Camera", {0, 0, 1, 1});
    addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1});
    frame();
    Pixel centre = at(Width / 2, Height / 2);
    // No light exists yet: this red comes from the ambient light alone. Zero blue shows that the
    // clear colour is covered.
    EXPECT_GT(centre.r, 40);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    Pixel corner = at(2, 2);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.b, 255);
    // Lit: a face turned to the light is brighter than the ambient alone.
    auto& light = createObject("Sun");
    light.addComponent<Light>();
    light.setLocalEulerAngles({0, 0, 0}); // travelling along +z: straight onto the front face
    frame();
    EXPECT_GT(at(Width / 2, Height / 2).r, 200);
}

TEST_F(CameraRenderTest, TheCullingMaskLeavesOutOtherLayers) {
    Camera& cam = addCamera();
    auto& cube = addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 1, 1, 1});
    cube.setLayer(3);
    // The mask has one bit per layer: ~(1 << 3) takes every layer but 3, and 1 << 3 takes layer 3
    // alone.
    cam.cullingMask = ~(1 << 3);
    frame();
    EXPECT_EQ(at(Width / 2, Height / 2).r, 0);
    cam.cullingMask = 1 << 3;
    frame();
    EXPECT_GT(at(Width / 2, Height / 2).r, 40);
}

TEST_F(CameraRenderTest, CamerasDrawInDepthOrderAndAnOverlayKeepsThePictureUnderIt) {
    Camera& overlay = addCamera("Overlay");
    // The overlay is created first, so it is its depth and not the order of creation that puts it
    // last. Clearing only depth keeps the base colours; if the base drew second, its clear would
    // wipe the small cube.
    overlay.depth = 1;
    overlay.clearFlags = CameraClearFlags::Depth;
    overlay.cullingMask = 1 << 4;
    Camera& base = addCamera("Base", {0, 0, 1, 1});
    base.cullingMask = 1 << 0;
    auto& small = addShape("Small", primitives::cube(1), {0, 0, -1}, {0, 1, 0, 1});
    small.setLayer(4);
    addShape("Big", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1});
    frame();
    EXPECT_GT(at(Width / 2, Height / 2).g, 40); // the overlay's object, drawn last
    EXPECT_EQ(at(Width / 2, Height / 2).r, 0);
    EXPECT_GT(at(Width / 2 + 25, Height / 2).r, 40); // the base picture around it
    EXPECT_EQ(at(2, 2).b, 255);
}

TEST_F(CameraRenderTest, ATargetImageTakesThePictureInsteadOfTheScreen) {
    Camera& cam = addCamera("Main Camera", {1, 1, 1, 1});
    cam.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{32, 16, 24});
    addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1});
    frame();
    EXPECT_EQ(at(2, 2).r, 0); // nothing drew the screen: black
    auto image = GlDevice::instance().readPixels(*cam.targetTexture);
    ASSERT_EQ(image.size(), 32u * 16 * 4);
    EXPECT_EQ(image[0], 255); // the clear colour in the corner
    // Column 16 of row 8 in a 32 x 16 image: byte (8 * 32 + 16) * 4 = 1088. Green is 0 there,
    // where the white clear colour would give 255.
    std::size_t centre = (8 * 32 + 16) * 4;
    EXPECT_GT(image[centre], 40);
    EXPECT_EQ(image[centre + 1], 0);
}

TEST_F(CameraRenderTest, ADisabledCameraRendersOnDemandOnly) {
    Camera& cam = addCamera("Main Camera", {0, 1, 0, 1});
    cam.setEnabled(false);
    auto target = std::make_shared<RenderImage>(RenderImageDesc{8, 8});
    cam.targetTexture = target;
    frame();
    // Byte 1 is the first pixel's green: still 0 after a frame, 255 once render() is called, with
    // the camera disabled throughout.
    EXPECT_EQ(GlDevice::instance().readPixels(*target)[1], 0);
    cam.render();
    EXPECT_EQ(GlDevice::instance().readPixels(*target)[1], 255);
}

TEST_F(CameraRenderTest, ReplacementDrawsOnlyShadersWithTheTagInTheReplacement) {
    Camera& cam = addCamera();
    auto& tagged = addShape("Tagged", primitives::cube(1.5f), {-1.2f, 0, 0}, {1, 0, 0, 1});
    addShape("Untagged", primitives::cube(1.5f), {1.2f, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
    // The replacement shader takes its values from the object's own material, so the colour is set
    // there and not on the replacement.
    tagged.getComponent<MeshRenderer>()->material().setColor("_GlowColor", {0, 0, 1, 1});
    auto replace = ShaderLibrary::of(*world).find("Hidden/GlowReplace");
    cam.setReplacementShader(replace, "Glowable");
    frame();
    int tx, ty, ux, uy;
    project(cam, {-1.2f, 0, 0}, tx, ty);
    project(cam, {1.2f, 0, 0}, ux, uy);
    EXPECT_EQ(at(tx, ty).b, 255); // in its own _GlowColor, unlit
    EXPECT_EQ(at(tx, ty).r, 0);
    EXPECT_EQ(at(ux, uy).r, 0); // no Glowable tag: not drawn
    cam.setReplacementShader(ShaderLibrary::of(*world).find("Hidden/DrawSimple"), "");
    frame();
    EXPECT_EQ(at(tx, ty).r, 255); // an empty tag replaces every shader
    EXPECT_EQ(at(ux, uy).r, 255);
    cam.resetReplacementShader();
    frame();
    // Back to their own shaders: the unlit cube is strong red, while the lit one stays below full
    // for lack of a light.
    EXPECT_GT(at(ux, uy).r, 200);
    EXPECT_LT(at(tx, ty).r, 255);
}

TEST_F(CameraRenderTest, TransparentDrawsAfterOpaqueAndBlendsOverIt) {
    addCamera("Main Camera", {0, 0, 0, 1});
    // The transparent quad is nearer and listed first; it must still blend over the cube.
    auto& glass =
        addShape("Glass", primitives::quad(3), {0, 0, -2}, {0, 0, 1, 0.5f}, "Refit/Transparent");
    addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
    frame();
    Pixel p = at(Width / 2, Height / 2);
    // Half-transparent blue over full red leaves 255 * (1 - 0.5), about 128. Had the glass been
    // drawn first, red would be 0 if its depth hid the cube, or 255 if the cube painted over it.
    EXPECT_NEAR(p.r, 128, 20);
    EXPECT_GT(p.b, 20);
    // An opaque shader in the transparent queue (models with blended materials) blends too.
    auto& m = glass.getComponent<MeshRenderer>()->material();
    // Unlit gives the blue at full strength, so its half can be checked closely too: 0.5 * 255 is
    // about 128.
    m.setShaderName("Refit/Unlit");
    m.setRenderQueue(3000);
    frame();
    EXPECT_NEAR(at(Width / 2, Height / 2).r, 128, 20);
    EXPECT_NEAR(at(Width / 2, Height / 2).b, 128, 20);
}

TEST_F(CameraRenderTest, SharedMaterialsReachEveryRendererAndCopiesOnlyTheirOwn) {
    Camera& cam = addCamera();
    auto shared = std::make_shared<Material>("Refit/Unlit");
    shared->setColor({1, 0, 0, 1});
    auto& left =
        addShape("Left", primitives::cube(1.5f), {-1.2f, 0, 0}, {1, 1, 1, 1}, "Refit/Unlit");
    auto& right =
        addShape("Right", primitives::cube(1.5f), {1.2f, 0, 0}, {1, 1, 1, 1}, "Refit/Unlit");
    left.getComponent<MeshRenderer>()->setSharedMaterial(shared);
    right.getComponent<MeshRenderer>()->setSharedMaterial(shared);
    // Set after both renderers took the material: they hold the same object, so both turn green.
    // Only then does material() give the right one a copy of its own, and making that blue must
    // leave the left green.
    shared->setColor({0, 1, 0, 1});
    right.getComponent<MeshRenderer>()->material().setColor({0, 0, 1, 1});
    frame();
    int lx, ly, rx, ry;
    project(cam, {-1.2f, 0, 0}, lx, ly);
    project(cam, {1.2f, 0, 0}, rx, ry);
    EXPECT_EQ(at(lx, ly).g, 255);
    EXPECT_EQ(at(rx, ry).b, 255);
    EXPECT_EQ(at(rx, ry).g, 0);
}

TEST_F(CameraRenderTest, LinesAndTheUiListAreDrawn) {
    addCamera();
    auto& line = createObject("Line").addComponent<LineRenderer>();
    line.setPositions({{-2, 0, 0}, {2, 0, 0}});
    line.width = 0.2f;
    line.color = {1, 1, 0, 1};
    auto& ui = Graphics::of(*world).uiDrawList();
    // UI positions are pixels from the top left. A default quad starts at (0, 0), is white and is
    // not clipped, so (5, 5) is inside and (25, 5) is past its right edge at 20.
    UiQuad plain;
    plain.max = {20, 10};
    ui.quads.push_back(plain);
    UiQuad clipped;
    clipped.min = {100, 100};
    clipped.max = {150, 120};
    clipped.color = {0, 0, 1, 1};
    clipped.clipMin = {100, 100};
    // The quad reaches x = 150 but its clip ends at 110: 105 is drawn, 115 is not.
    clipped.clipMax = {110, 120};
    ui.quads.push_back(clipped);
    frame();
    Pixel onLine = at(Width / 2, Height / 2);
    EXPECT_EQ(onLine.r, 255);
    EXPECT_EQ(onLine.g, 255);
    EXPECT_EQ(onLine.b, 0);
    EXPECT_EQ(at(Width / 2, Height / 2 - 10).r, 0);
    EXPECT_EQ(at(5, 5).b, 255); // the white quad at the top left
    EXPECT_EQ(at(25, 5).b, 0);
    EXPECT_EQ(at(105, 110).b, 255);
    EXPECT_EQ(at(115, 110).b, 0); // outside its clip rectangle
}

TEST_F(CameraRenderTest, ImageStepsRunInComponentOrderAndAFailurePassesThePictureOn) {
    TypeRegistry::instance().add<CopyStep>();
    TypeRegistry::instance().add<FailingStep>();
    Camera& cam = addCamera("Main Camera", {0, 0, 1, 1});
    // Steps run in the order they are added. The failing one sits in the middle, so that a step
    // has to run after the failure and still receive the picture.
    cam.sceneObject().addComponent<CopyStep>().label = "first";
    cam.sceneObject().addComponent<FailingStep>();
    cam.sceneObject().addComponent<CopyStep>().label = "last";
    stepOrder().clear();
    frame();
    EXPECT_EQ(stepOrder(), (std::vector<std::string>{"first", "fail", "last"}));
    EXPECT_EQ(at(2, 2).b, 255);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("FailingStep.onImageRendered"), std::string::npos) << errors[0];
}

TEST_F(CameraRenderTest, CommandListsRunAtTheirEventWithTemporariesPublishedAndReleased) {
    Camera& cam = addCamera("Main Camera", {0, 0, 0, 1});
    auto& cube = addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1});
    auto list = std::make_shared<CommandList>("Test");
    // The id stands for the temporary inside the list and, later, for the global texture it is
    // published as.
    int tempId = Shader::propertyToId("_TestTemp");
    auto unlit = std::make_shared<Material>("Refit/Unlit");
    unlit->setColor({0, 1, 0, 1});
    list->getTemporaryImage(tempId, {Width, Height});
    list->setRenderTarget(tempId);
    // Temporaries are pooled and may hold an older picture, hence the clear before drawing.
    list->clearRenderTarget(true, true, {0, 0, 0, 0});
    // Draws the cube again but in the green material, so green at the centre can only come from
    // the list.
    list->drawRenderer(*cube.getComponent<MeshRenderer>(), unlit);
    list->blit(tempId, RenderTargetId::cameraTarget());
    cam.addCommandList(CameraEvent::BeforeImageEffects, list);
    frame();
    EXPECT_EQ(at(Width / 2, Height / 2).g, 255); // the list's picture replaced the camera's
    auto& g = Graphics::of(*world);
    auto temp = std::dynamic_pointer_cast<RenderImage>(g.globalTexture(tempId));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->width(), Width);
    // The list has no command that gives its temporary back; it must still be released by the end
    // of the frame, while the published texture can be looked up.
    EXPECT_EQ(g.temporariesInUse(), 0u);
    cam.removeCommandList(CameraEvent::BeforeImageEffects, list);
    frame();
    EXPECT_EQ(at(Width / 2, Height / 2).g, 0);
}

TEST_F(CameraRenderTest, MultisampledAndDepthTexturesWork) {
    Camera& cam = addCamera();
    cam.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{64, 48, 24});
    cam.targetTexture->setAntiAliasing(4);
    cam.depthTextureMode = static_cast<int>(DepthTextureMode::Depth);
    addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
    frame();
    auto image = GlDevice::instance().readPixels(*cam.targetTexture);
    // The centre, row 24 and column 32 of 64 x 48, read from a target with four samples a pixel.
    EXPECT_EQ(image[(24 * 64 + 32) * 4], 255);
    auto depth = std::dynamic_pointer_cast<RenderImage>(
        Graphics::of(*world).globalTexture("_CameraDepthTexture"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->format(), RenderImageFormat::Depth);
    EXPECT_EQ(depth->width(), 64);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(CameraRenderTest, EveryProjectShaderCompiles) {
    auto& library = ShaderLibrary::of(*world);
    auto source = std::make_shared<RenderImage>(RenderImageDesc{8, 8});
    auto target = std::make_shared<RenderImage>(RenderImageDesc{8, 8});
    for (const auto& name : library.names()) {
        // Drawing with a shader makes it compile. The picture does not matter: a shader that fails
        // shows up as an error in the log.
        Material m(name);
        Graphics::of(*world).blit(*source, target.get(), &m);
    }
    EXPECT_TRUE(logTexts(LogLevel::Error).empty()) << ::testing::PrintToString(logTexts());
}

TEST_F(CameraRenderTest, ScreenshotsDecodeToWhatTheScreenShows) {
    addCamera("Main Camera", {0, 0.5f, 1, 1});
    addShape("Cube", primitives::cube(2), {0, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
    frame();
    std::string file = ::testing::TempDir() + "refit-screenshot.png";
    renderer->savePng(file);
    AssetStore store(::testing::TempDir());
    auto t = store.load<Texture>("refit-screenshot.png");
    ASSERT_EQ(t->width(), Width);
    ASSERT_EQ(t->height(), Height);
    EXPECT_EQ(t->pixels(), pixels.pixels());
    EXPECT_THROW(renderer->savePng("/nonexistent-dir/x.png"), std::exception);
}

TEST_F(CameraRenderTest, TemporaryImagesAreReusedByDescription) {
    auto& g = Graphics::of(*world);
    auto a = g.getTemporary({64, 32});
    g.releaseTemporary(a);
    // The same description gets the released image back, so a and b are one image. c differs
    // because b is still in use, and d because its description does: three in use.
    auto b = g.getTemporary({64, 32});
    EXPECT_EQ(a, b);
    auto c = g.getTemporary({64, 32});
    EXPECT_NE(c, b);
    auto d = g.getTemporary({64, 32, 24});
    EXPECT_NE(d, b);
    EXPECT_EQ(g.temporariesInUse(), 3u);
    // Neither null nor an image that did not come from getTemporary() may change the count.
    g.releaseTemporary(nullptr);
    g.releaseTemporary(std::make_shared<RenderImage>(RenderImageDesc{}));
    EXPECT_EQ(g.temporariesInUse(), 3u);
    for (auto& i : {b, c, d})
        g.releaseTemporary(i);
    EXPECT_EQ(g.temporariesPooled(), 3u);
    stepFrames(10);
    EXPECT_EQ(g.temporariesPooled(), 0u); // freed after a few unused frames
}

TEST_F(CameraRenderTest, ABackgroundTextureFillsTheViewBehindTheObjectsTheRightWayUp) {
    Camera& cam = addCamera("Main Camera", {0, 0, 0, 1});
    auto picture = std::make_shared<Texture>(1, 16); // red top half, blue bottom half
    auto& px = picture->editPixels();
    // The texture is one pixel wide, so a row is four bytes. Alpha is 255 throughout; the rest is
    // red (i = 0) in rows 0-7 and blue (i = 2) in rows 8-15.
    for (int row = 0; row < 16; ++row)
        for (int i = 0; i < 4; ++i)
            px[static_cast<std::size_t>(row * 4 + i)] =
                i == 3 || (row < 8 ? i == 0 : i == 2) ? 255 : 0;
    cam.backgroundTexture = picture;
    addShape("Cube", primitives::cube(1), {0, 0, 0}, {0, 1, 0, 1}, "Refit/Unlit");
    frame();
    EXPECT_EQ(at(2, 10).r, 255); // the top rows at the top
    EXPECT_EQ(at(2, 10).b, 0);
    // Height - 11 is row 10 counted from the bottom, so a picture drawn upside down would fail
    // both pairs of checks.
    EXPECT_EQ(at(2, Height - 11).b, 255);
    EXPECT_EQ(at(2, Height - 11).r, 0);
    Pixel centre = at(Width / 2, Height / 2); // the object over it
    EXPECT_EQ(centre.g, 255);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.b, 0);
}

TEST_F(CameraRenderTest, AFramedViewDrawsItsPictureAndObjectsInsideItsRectOnly) {
    // The right half of the screen: the picture and the cube there, the clear colour beside.
    Camera& cam = addCamera("Main Camera", {0.2f, 0.2f, 0.2f, 1});
    // Fractions of the screen: x, y, width, height. The view's middle is then at 0.5 + 0.25, three
    // quarters of the width.
    cam.rect = {0.5f, 0, 0.5f, 1};
    auto picture = std::make_shared<Texture>(2, 2);
    for (std::size_t i = 0; i < picture->editPixels().size(); i += 4) {
        picture->editPixels()[i + 2] = 255;
        picture->editPixels()[i + 3] = 255;
    }
    cam.backgroundTexture = picture;
    // Wider than the view: cut at the rect's edge.
    addShape("Bar", primitives::cube(1), {0, 0, 0}, {0, 1, 0, 1}, "Refit/Unlit")
        .setLocalScale({6, 0.5f, 0.5f});
    frame();
    int cx = 0, cy = 0;
    project(cam, {0, 0, 0}, cx, cy);
    EXPECT_NEAR(cx, Width * 3 / 4, 1);
    EXPECT_EQ(at(cx, cy).g, 255);            // the bar in the view's middle
    EXPECT_EQ(at(Width / 2 + 2, 10).b, 255); // the picture fills the view
    EXPECT_EQ(at(Width - 3, Height - 11).b, 255);
    // 0.2 * 255 = 51. The first point is three pixels left of the view at the bar's height, where
    // the bar would show if it were not cut.
    for (Pixel p : {at(Width / 2 - 3, cy), at(5, 10), at(5, Height - 11)}) {
        EXPECT_EQ(p.r, 51); // the clear colour, no picture, no bar
        EXPECT_EQ(p.g, 51);
        EXPECT_EQ(p.b, 51);
    }
}

} // namespace refit::test
