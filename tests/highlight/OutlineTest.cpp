/*
 * Exercises the outline, layer, camera depth and glow pre-pass components one at a time in a bare
 * test world. The fixture registers their types and builds renderers with two material slots,
 * because the outline width belongs in slot 1. The tests call a component directly, or through its
 * registered operation, then read the effect back from the renderer, scene object, camera or
 * graphics globals. Calls that must fail go through guarded, and the error log is checked
 * afterwards.
 */
#include "support/TestWorld.h"

#include "highlight/CameraDepthEnabler.h"
#include "highlight/GlowPrePass.h"
#include "highlight/OutlineController.h"
#include "highlight/OutlineManager.h"
#include "highlight/RegisterHighlight.h"
#include "highlight/SetLayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"

namespace refit::test {

// gtest builds a new fixture for each test, so both materials are fresh and a property written in
// one test cannot show up in the next.
class OutlineTest : public WorldTest {
protected:
    OutlineTest() { registerHighlight(TypeRegistry::instance()); }

    // An object whose renderer has a surface material and the outline material.
    MeshRenderer& outlinable(const std::string& name, SceneObject* parent = nullptr) {
        auto& o = createObject(name, parent);
        auto& r = o.addComponent<MeshRenderer>();
        // The order matters: the tests read the surface at materials()[0] and the outline at
        // materials()[1].
        r.setSharedMaterials({surface, outline});
        return r;
    }
    std::shared_ptr<Material> surface = std::make_shared<Material>("Refit/Lit");
    std::shared_ptr<Material> outline = std::make_shared<Material>("Refit/Outline");
};

TEST_F(OutlineTest, ControllerWritesTheWidthIntoTheSecondOwnMaterialOnly) {
    auto& r = outlinable("Piece");
    auto& controller = r.sceneObject().addComponent<OutlineController>();
    step();
    controller.StartSceneObjectOutline();
    // No width is set in this test, so 0.1 is the controller's own default.
    EXPECT_FLOAT_EQ(r.materials()[1]->getFloat("_Outline"), 0.1f);
    EXPECT_FALSE(r.materials()[0]->hasProperty("_Outline"));
    EXPECT_FALSE(outline->hasProperty("_Outline")); // the shared material is left alone
    controller.StopSceneObjectOutline();
    EXPECT_FLOAT_EQ(r.materials()[1]->getFloat("_Outline"), 0);
    // Stopping writes a width of 0 and keeps the property. The value alone would not prove that,
    // so its presence is checked too.
    EXPECT_TRUE(r.materials()[1]->hasProperty("_Outline"));
}

TEST_F(OutlineTest, ManagerOutlinesTheHandedObjectsOwnRendererNotItsChildren) {
    auto& parent = createObject("Group");
    auto& child = outlinable("Piece", &parent);
    auto& own = outlinable("Single");
    auto& manager = createObject("Manager").addComponent<OutlineManager>();
    manager.width = 0.25f;
    manager.StartSceneObjectOutline(Ref<SceneObject>(own.sceneObject()));
    EXPECT_FLOAT_EQ(own.materials()[1]->getFloat("_Outline"), 0.25f);
    manager.SopSceneObjectOutline(Ref<SceneObject>(own.sceneObject()));
    EXPECT_FLOAT_EQ(own.materials()[1]->getFloat("_Outline"), 0);

    // Called through its operation, as the scene's wiring does: the group has no renderer.
    const TypeInfo& type = TypeRegistry::instance().get<OutlineManager>();
    std::vector<Value> args{Value(Ref<SceneObject>(parent))};
    // The lookup takes the arguments as well as the name, so the argument list has to be built
    // first.
    const OperationInfo* op = type.findOperation("StartSceneObjectOutline", args);
    ASSERT_NE(op, nullptr);
    // guarded returns false when the call throws, and the error ends up in the log that is read
    // below.
    EXPECT_FALSE(guarded("OutlineManager.StartSceneObjectOutline",
                         [&] { op->invoke(manager, args, nullptr); }));
    // The child still has only its shared materials, so the manager did not search below the
    // object it was handed.
    EXPECT_FALSE(child.hasOwnMaterials());
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_NE(logTexts(LogLevel::Error)[0].find("NullReference"), std::string::npos);
}

TEST_F(OutlineTest, ARendererWithOneSlotGivesAClearErrorAndNoChange) {
    auto& o = createObject("Plain");
    auto& r = o.addComponent<MeshRenderer>();
    r.setSharedMaterial(surface);
    auto& controller = o.addComponent<OutlineController>();
    step();
    // With a single slot there is no materials()[1] to write to. The error has to name the object,
    // and slot 0 must not get the width instead.
    EXPECT_FALSE(guarded("OutlineController.StartSceneObjectOutline",
                         [&] { controller.StartSceneObjectOutline(); }));
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("materials of Plain"), std::string::npos) << errors[0];
    EXPECT_FALSE(r.materials()[0]->hasProperty("_Outline"));
}

TEST_F(OutlineTest, SetLayerMovesTheObjectAloneAndBack) {
    auto& o = createObject("Piece");
    auto& child = createObject("Child", &o);
    // Layer 3 differs from both 8 and 0, so either call would be noticed if it spread to children.
    child.setLayer(3);
    auto& setter = createObject("Switch").addComponent<SetLayer>();
    setter.layerIndex = 8;
    setter.SetLayerOfSceneObject(Ref<SceneObject>(o));
    EXPECT_EQ(o.layer(), 8);
    EXPECT_EQ(child.layer(), 3);
    setter.SetLayerOfSceneObjectToDefault(Ref<SceneObject>(o));
    EXPECT_EQ(o.layer(), 0);
    EXPECT_EQ(child.layer(), 3);
}

TEST_F(OutlineTest, DepthEnablerAsksItsCameraForADepthTexture) {
    auto& o = createObject("Camera");
    o.addComponent<CameraDepthEnabler>();
    auto* cam = o.getComponent<Camera>();
    ASSERT_NE(cam, nullptr); // added with the component
    // Adding the component brings the camera but not yet the request. The mode changes only once a
    // frame has run.
    EXPECT_EQ(cam->depthTextureMode, 0);
    step();
    EXPECT_EQ(cam->depthTextureMode, static_cast<int>(DepthTextureMode::Depth));
}

// The glow camera's images follow the screen when the component is enabled.
TEST_F(OutlineTest, GlowPrePassSizesItsImagesFromTheScreen) {
    // The blurred image is a quarter of the screen's size, the remainder dropped.
    struct Case {
        int width, height, blurWidth, blurHeight;
    };
    // 1081 / 4 is 270.25 and gives 270. For a 3 by 2 screen both divisions give 0, and the size is
    // held at 1 so that the image still has a texel.
    const Case cases[] = {
        {1080, 1920, 270, 480}, {1081, 1920, 270, 480}, {1280, 720, 320, 180}, {3, 2, 1, 1}};
    for (const auto& c : cases) {
        // The screen size has to be set before the component is added: the images are checked
        // right after addComponent, with no frame between.
        Graphics::of(*world).setScreenSize(c.width, c.height);
        auto& o = createObject("Glow Camera");
        auto& pass = o.addComponent<GlowPrePass>();
        // The images are reached through the class, not the instance. Each turn adds another glow
        // camera without destroying the last, and these calls must return the newest one's images.
        auto& pre = *GlowPrePass::prePassImage();
        auto& blurred = *GlowPrePass::blurredImage();
        EXPECT_EQ(pre.width(), c.width);
        EXPECT_EQ(pre.height(), c.height);
        EXPECT_EQ(pre.depthBits(), 24);
        EXPECT_EQ(blurred.width(), c.blurWidth);
        EXPECT_EQ(blurred.height(), c.blurHeight);
        EXPECT_EQ(blurred.depthBits(), 0);
        // In the first case the blur step is 1.5 / 270, about 0.0056, across and 1.5 / 480, about
        // 0.0031, down.
        EXPECT_EQ(pass.blurMaterial()->shaderName(), "Hidden/Blur");
        // 1.5 texels of the blurred image, a texel being 1 / its size.
        EXPECT_EQ(pass.blurMaterial()->vector("_BlurSize"),
                  Vec4(1.5f * (1.0f / c.blurWidth), 1.5f * (1.0f / c.blurHeight), 0, 0));
        auto* cam = o.getComponent<Camera>();
        EXPECT_EQ(cam->targetTexture, GlowPrePass::prePassImage());
        ASSERT_NE(cam->replacementShader(), nullptr);
        EXPECT_EQ(cam->replacementShader()->name(), "Hidden/GlowReplace");
        EXPECT_EQ(cam->replacementTag(), "Glowable");
        auto& g = Graphics::of(*world);
        // The global textures must be the very same images, not copies, so shaders read what this
        // camera draws.
        EXPECT_EQ(g.globalTexture("_GlowPrePassTex"), GlowPrePass::prePassImage());
        EXPECT_EQ(g.globalTexture("_GlowBlurredTex"), GlowPrePass::blurredImage());
    }
}

} // namespace refit::test
