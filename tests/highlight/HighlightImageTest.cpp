#include "render/RenderFixture.h"

#include "highlight/GlowComposite.h"
#include "highlight/GlowController.h"
#include "highlight/GlowObject.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/GlowPrePass.h"
#include "highlight/OutlineController.h"
#include "highlight/OutlinePostEffect.h"
#include "highlight/RegisterHighlight.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/gl/GlDevice.h"

#include <functional>

namespace refit::test {

// An image step that hands the picture on as it is, through the work copy every transforming
// step is given: the way every image step used to run.
class ThroughCopy : public Component {
    REFIT_TYPE(ThroughCopy, Component)
public:
    void onImageRendered(RenderImage& source, RenderImage& destination) override {
        Graphics::of(world()).blit(source, &destination);
    }
};
void ThroughCopy::bind(TypeBuilder<ThroughCopy>&) {}

// Pictures of the highlights, rendered headless: a sphere of radius 1 in the middle of a
// 160 × 120 screen seen from 5 units, about 21 pixels across its radius.
class HighlightImageTest : public RenderTest {
protected:
    HighlightImageTest() {
        registerHighlight(TypeRegistry::instance());
        TypeRegistry::instance().add<ThroughCopy>();
    }

    static constexpr int CentreX = Width / 2;
    static constexpr int CentreY = Height / 2;
    // Just outside the sphere's silhouette, to its right.
    static constexpr int HaloX = CentreX + 25;

    SceneObject& sphere(const std::string& name, Vec3 at = {0, 0, 0}, Rgba color = {1, 0, 0, 1}) {
        return addShape(name, primitives::sphere(1, 32, 24), at, color);
    }
    // The camera variant: the main camera with the composite, a glow camera that sees the same.
    GlowComposite& cameraGlowRig() {
        Camera& main = addCamera();
        auto& glowCam = createObject("Glow Camera");
        glowCam.setPosition(main.sceneObject().position());
        auto& cam = glowCam.addComponent<Camera>();
        cam.depth = -1;
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.backgroundColor = {0, 0, 0, 0};
        glowCam.addComponent<GlowPrePass>();
        return main.sceneObject().addComponent<GlowComposite>();
    }
    int greenAt(int x, int y) const { return at(x, y).g; }
    // This frame's picture, and the picture when every image step goes through work copies.
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
    straightAndThroughCopies(const std::vector<SceneObject*>& cameras) {
        frame();
        auto straight = pixels.pixels();
        std::vector<ThroughCopy*> forcing;
        for (SceneObject* o : cameras)
            forcing.push_back(&o->addComponent<ThroughCopy>());
        frame();
        auto copied = pixels.pixels();
        for (ThroughCopy* c : forcing)
            c->setEnabled(false);
        frame();
        return {straight, copied};
    }
    // Frames until the glow's fade has ended, and one more.
    void settle(const GlowObject& glow) {
        for (int i = 0; i < 120 && glow.enabled(); ++i)
            frame(0.1f);
        frame(0.1f);
    }
    static const CameraPlan* cameraPlan(const FramePlan& plan, const std::string& name) {
        for (const auto& c : plan.cameras)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

TEST_F(HighlightImageTest, CameraGlowHaloHasTheGlowColourAndGrowsAsTheFadeRuns) {
    cameraGlowRig();
    auto& glowing = sphere("Glowing");
    auto& glow = glowing.addComponent<GlowObject>();
    glow.GlowColor = {0, 1, 0, 1};
    sphere("Plain", {-2.5f, 0, 0});
    frame();
    EXPECT_EQ(greenAt(HaloX, CentreY), 0);
    glow.StartGlow();
    frame();
    int first = greenAt(HaloX, CentreY);
    frame();
    frame();
    int third = greenAt(HaloX, CentreY);
    for (int i = 0; i < 60; ++i)
        frame();
    int settled = greenAt(HaloX, CentreY);
    EXPECT_GT(first, 0);
    EXPECT_GT(third, first);
    EXPECT_GT(settled, third);
    EXPECT_LE(at(HaloX, CentreY).r, 5);    // the halo is the glow's colour, not the object's
    EXPECT_GT(at(CentreX, CentreY).r, 40); // the object itself still shows
    // No halo around the object that does not glow, nor far away.
    int plainX = 0, plainY = 0;
    project(*Camera::main(*world), {-2.5f, 1.25f, 0}, plainX, plainY);
    EXPECT_EQ(greenAt(plainX, plainY), 0);
    EXPECT_EQ(greenAt(3, 3), 0);
}

TEST_F(HighlightImageTest, WhileNothingGlowsTheGlowCameraIsNotDrawnAndHoldsNoImages) {
    cameraGlowRig();
    auto& glow = sphere("Glowing").addComponent<GlowObject>();
    glow.GlowColor = {0, 1, 0, 1};
    Graphics& g = Graphics::of(*world);
    RenderImage* screen = &g.screenImage();
    auto expectIdle = [&] {
        EXPECT_FALSE(GlowPrePass::prePassImage()->isCreated());
        EXPECT_FALSE(GlowPrePass::blurredImage()->isCreated());
        FramePlan plan = FramePlanner::of(*world).plan();
        const CameraPlan* glowCam = cameraPlan(plan, "Glow Camera");
        const CameraPlan* main = cameraPlan(plan, "Main Camera");
        ASSERT_TRUE(glowCam && main);
        EXPECT_EQ(glowCam->unusedBy, "GlowPrePass");
        EXPECT_EQ(glowCam->firstPass, glowCam->endPass);
        // The main camera draws straight onto the screen: no work copy, no copy pass.
        EXPECT_EQ(main->picture, screen);
        EXPECT_EQ(main->imageSteps.passed, (std::vector<std::string>{"GlowComposite"}));
        EXPECT_TRUE(main->imageSteps.steps.empty());
        for (std::size_t i = main->firstPass; i < main->endPass; ++i) {
            EXPECT_EQ(plan.passes[i].target, screen) << plan.passes[i].label;
            EXPECT_EQ(plan.passes[i].label.find("copy"), std::string::npos);
        }
    };
    for (int i = 0; i < 3; ++i)
        frame();
    expectIdle();
    EXPECT_EQ(g.temporariesPooled(), 0u); // no work copy was ever taken
    const auto idle = pixels.pixels();

    glow.StartGlow();
    settle(glow);
    ASSERT_GT(greenAt(HaloX, CentreY), 0);
    EXPECT_TRUE(GlowPrePass::prePassImage()->isCreated());
    EXPECT_TRUE(GlowPrePass::blurredImage()->isCreated());
    FramePlan plan = FramePlanner::of(*world).plan();
    const CameraPlan* glowCam = cameraPlan(plan, "Glow Camera");
    ASSERT_NE(glowCam, nullptr);
    // The glow camera draws into the prepass image itself, and the blur reads it there.
    EXPECT_EQ(glowCam->picture, GlowPrePass::prePassImage().get());
    EXPECT_EQ(glowCam->imageSteps.afterDraw, (std::vector<std::string>{"GlowPrePass"}));
    // The composite adds the glow onto the screen where the main camera drew it.
    const CameraPlan* main = cameraPlan(plan, "Main Camera");
    EXPECT_EQ(main->picture, screen);
    EXPECT_EQ(main->imageSteps.afterDraw, (std::vector<std::string>{"GlowComposite"}));
    const auto glowing = pixels.pixels();

    glow.StopGlow();
    settle(glow);
    expectIdle();
    EXPECT_EQ(pixels.pixels(), idle);
    // Made again, the images give the same glow.
    glow.StartGlow();
    settle(glow);
    EXPECT_TRUE(GlowPrePass::prePassImage()->isCreated());
    EXPECT_EQ(pixels.pixels(), glowing);
    // The glow camera gone (its scene unloading), the images go and the composite shows no glow.
    world->findObject("Glow Camera")->setActive(false);
    EXPECT_FALSE(GlowPrePass::prePassImage()->isCreated());
    EXPECT_FALSE(GlowPrePass::blurredImage()->isCreated());
    frame();
    EXPECT_EQ(pixels.pixels(), idle);
}

TEST_F(HighlightImageTest, AStoppedObjectAddsNoGlow) {
    cameraGlowRig();
    auto& glow = sphere("Glowing").addComponent<GlowObject>();
    glow.GlowColor = {0, 1, 0, 1};
    frame();
    glow.StartGlow();
    for (int i = 0; i < 60; ++i)
        frame();
    ASSERT_GT(greenAt(HaloX, CentreY), 0);
    glow.StopGlow();
    for (int i = 0; i < 120 && glow.enabled(); ++i)
        frame();
    frame();
    EXPECT_FALSE(glow.enabled());
    EXPECT_EQ(greenAt(HaloX, CentreY), 0);
    EXPECT_EQ(greenAt(CentreX + 22, CentreY), 0);
}

TEST_F(HighlightImageTest, ZeroIntensityHandsZeroToTheCompositeAndShowsNoHalo) {
    auto& composite = cameraGlowRig();
    composite.Intensity = 0;
    auto& glow = sphere("Glowing").addComponent<GlowObject>();
    glow.GlowColor = {0, 1, 0, 1};
    frame();
    glow.StartGlow();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(composite.compositeMaterial()->getFloat("_Intensity"), 0);
    EXPECT_EQ(greenAt(HaloX, CentreY), 0);
}

TEST_F(HighlightImageTest, CommandListGlowFillsThePrePassAndShowsTheHalo) {
    Camera& main = addCamera();
    main.sceneObject().addComponent<GlowController>();
    main.sceneObject().addComponent<GlowComposite>();
    auto& glow = sphere("Glowing").addComponent<GlowObjectCmd>();
    glow.GlowColor = {0, 1, 0, 1};
    frame();
    glow.StartGlow();
    auto prePassGreen = [&] {
        auto img = std::dynamic_pointer_cast<RenderImage>(
            Graphics::of(*world).globalTexture("_GlowPrePassTex"));
        EXPECT_NE(img, nullptr);
        if (!img)
            return -1;
        auto pixels = GlDevice::instance().readPixels(*img);
        return static_cast<int>(
            pixels[(static_cast<std::size_t>(CentreY) * Width + CentreX) * 4 + 1]);
    };
    std::vector<int> greens;
    for (int i = 0; i < 6; ++i) {
        frame();
        greens.push_back(prePassGreen());
    }
    for (std::size_t i = 1; i < greens.size(); ++i)
        EXPECT_GT(greens[i], greens[i - 1]) << i;
    for (int i = 0; i < 120 && glow.enabled(); ++i)
        frame();
    frame();
    EXPECT_EQ(glow.CurrentColor(), (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(prePassGreen(), 255);
    EXPECT_GT(greenAt(HaloX, CentreY), 0);
    EXPECT_EQ(greenAt(3, 3), 0);
    EXPECT_EQ(Graphics::of(*world).temporariesInUse(), 0u);
}

class PostOutlineTest : public HighlightImageTest {
protected:
    OutlinePostEffect& effect(Camera& cam) {
        auto& e = cam.sceneObject().addComponent<OutlinePostEffect>();
        e.Post_Outline = ShaderLibrary::of(*world).find("Hidden/PostOutline");
        e.DrawSimple = ShaderLibrary::of(*world).find("Hidden/DrawSimple");
        return e;
    }
    static bool isOutline(const Pixel& p) { return p.g > 150 && p.b > 150 && p.r < 100; }
    int outlinePixelsAround(int cx, int cy, int radius) const {
        int n = 0;
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < Width && y < Height && isOutline(at(x, y)))
                    ++n;
        return n;
    }
};

TEST_F(PostOutlineTest, MarksOnlyTheObjectsOnTheOutlineLayer) {
    Project p;
    p.layers = {{8, "Outline"}};
    world->setProject(p);
    Camera& cam = addCamera();
    auto& e = effect(cam);
    auto& marked = sphere("Marked", {-1.6f, 0, 0});
    marked.setLayer(8);
    auto& child = sphere("Child", {0, -3, 0});
    child.setParent(&marked);
    sphere("Unmarked", {1.6f, 0, 0});
    frame();
    int mx = 0, my = 0, ux = 0, uy = 0;
    project(cam, {-1.6f, 0, 0}, mx, my);
    project(cam, {1.6f, 0, 0}, ux, uy);
    EXPECT_GT(outlinePixelsAround(mx, my, 26), 20);
    EXPECT_EQ(outlinePixelsAround(ux, uy, 26), 0);
    EXPECT_FALSE(isOutline(at(mx, my))); // the line goes around the object, not over it
    EXPECT_GT(at(mx, my).r, 40);         // and the picture stays under it
    // The hidden camera draws the Outline layer alone, into a mask of the screen's size.
    ASSERT_NE(e.tempCamera(), nullptr);
    EXPECT_EQ(e.tempCamera()->cullingMask, 1 << 8);
    EXPECT_FALSE(e.tempCamera()->enabled());
    ASSERT_NE(e.tempCamera()->targetTexture, nullptr);
    EXPECT_EQ(e.tempCamera()->targetTexture->width(), Width);
    EXPECT_EQ(e.tempCamera()->targetTexture->height(), Height);
    EXPECT_EQ(e.tempCamera()->targetTexture->format(), RenderImageFormat::R8);
    EXPECT_FALSE(e.tempCamera()->targetTexture->isCreated()); // released after the frame
}

TEST_F(PostOutlineTest, TheOutlineDrawsOverThePictureWithoutACopyAndOnlyWhenItCanShow) {
    Project p;
    p.layers = {{8, "Outline"}};
    world->setProject(p);
    Camera& cam = addCamera();
    effect(cam);
    auto& marked = sphere("Marked", {-1.6f, 0, 0});
    sphere("Unmarked", {1.6f, 0, 0});
    RenderImage* screen = &Graphics::of(*world).screenImage();
    auto uses = [&] {
        frame();
        return FramePlanner::of(*world).plan().cameras.at(0).imageSteps;
    };
    // Nothing on the outline layer: no mask, no copy.
    ImageStepChain idle = uses();
    EXPECT_EQ(idle.passed, (std::vector<std::string>{"OutlinePostEffect"}));
    EXPECT_EQ(idle.source, screen);
    marked.setLayer(8);
    ImageStepChain drawing = uses();
    EXPECT_EQ(drawing.afterDraw, (std::vector<std::string>{"OutlinePostEffect"}));
    EXPECT_EQ(drawing.source, screen);
    auto [straight, copied] = straightAndThroughCopies({&cam.sceneObject()});
    EXPECT_EQ(straight, copied);
    int mx = 0, my = 0;
    project(cam, {-1.6f, 0, 0}, mx, my);
    EXPECT_GT(outlinePixelsAround(mx, my, 26), 20);
}

TEST_F(PostOutlineTest, WithoutAnOutlineLayerTheMaskSelectsLayer31) {
    Camera& cam = addCamera();
    auto& e = effect(cam);
    sphere("Piece").setLayer(31);
    frame();
    EXPECT_EQ(e.tempCamera()->cullingMask, static_cast<int>(1u << 31));
    EXPECT_GT(outlinePixelsAround(CentreX, CentreY, 26), 20);
}

TEST_F(HighlightImageTest, MaterialOutlineChangesTheSecondMaterialOnly) {
    addCamera();
    auto& o = sphere("Piece");
    auto& r = *o.getComponent<MeshRenderer>();
    auto outline = std::make_shared<Material>("Refit/Outline");
    r.setSharedMaterials({r.sharedMaterial(), outline});
    auto& controller = o.addComponent<OutlineController>();
    controller.width = 0.3f;
    frame();
    Pixel centreBefore = at(CentreX, CentreY);
    Pixel rimBefore = at(CentreX + 23, CentreY);
    controller.StartSceneObjectOutline();
    frame();
    Pixel rim = at(CentreX + 23, CentreY);
    EXPECT_EQ(rimBefore.r, 0);
    EXPECT_GT(rim.r, 200);
    EXPECT_GT(rim.g, 100);
    EXPECT_LT(rim.b, 30);
    Pixel centre = at(CentreX, CentreY);
    EXPECT_EQ(centre.r, centreBefore.r);
    EXPECT_EQ(centre.g, centreBefore.g);
    controller.StopSceneObjectOutline();
    frame();
    EXPECT_EQ(at(CentreX + 23, CentreY).r, 0);
}

} // namespace refit::test

namespace refit::test {

// Both glow variants: the glow is drawn round the glowing object only, and the rest of the
// picture is the camera's picture, pixel for pixel.
class GlowAreaTest : public HighlightImageTest, public ::testing::WithParamInterface<bool> {
protected:
    bool commandList() const { return GetParam(); }
    // A glowing sphere and, for the command-list variant, the controller on the camera.
    std::function<void()> glowingSphere(SceneObject& o) {
        if (commandList()) {
            auto& glow = o.addComponent<GlowObjectCmd>();
            glow.GlowColor = {0, 1, 0, 1};
            return [&glow] { glow.StartGlow(); };
        }
        auto& glow = o.addComponent<GlowObject>();
        glow.GlowColor = {0, 1, 0, 1};
        return [&glow] { glow.StartGlow(); };
    }
    void rig() {
        if (commandList()) {
            Camera& main = addCamera();
            main.sceneObject().addComponent<GlowController>();
            main.sceneObject().addComponent<GlowComposite>();
        } else {
            cameraGlowRig();
        }
    }
};

TEST_P(GlowAreaTest, TheHaloStaysRoundItsObjectAndFollowsIt) {
    rig();
    auto& glowing = sphere("Glowing", {-1.6f, 0, 0});
    auto start = glowingSphere(glowing);
    sphere("Plain", {1.6f, 0, 0}, {0, 0, 1, 1});
    frame();
    const Texture plain = pixels;
    start();
    for (int i = 0; i < 60; ++i)
        frame();
    int gx = 0, gy = 0;
    project(*Camera::main(*world), {-1.6f, 0, 0}, gx, gy);
    EXPECT_GT(greenAt(gx + 25, gy), 0);
    EXPECT_GT(greenAt(gx - 25, gy), 0);
    // Beyond the halo's reach (the sphere's 21 pixels and the blur's 24) nothing changed.
    int changed = 0, far = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if ((x - gx) * (x - gx) + (y - gy) * (y - gy) < 45 * 45)
                continue;
            ++far;
            const auto* p = plain.pixels().data() + (static_cast<std::size_t>(y) * Width + x) * 4;
            Pixel q = at(x, y);
            changed += (q.r != p[0] || q.g != p[1] || q.b != p[2]) ? 1 : 0;
        }
    EXPECT_GT(far, Width * Height / 2);
    EXPECT_EQ(changed, 0);
    // Moved across the view, the halo goes with it and leaves nothing where it was.
    glowing.setPosition({0, 1.4f, 0});
    frame();
    int nx = 0, ny = 0;
    project(*Camera::main(*world), {0, 1.4f, 0}, nx, ny);
    EXPECT_GT(greenAt(nx + 25, ny), 0);
    EXPECT_EQ(greenAt(gx - 25, gy), 0);
    EXPECT_EQ(greenAt(gx, gy + 25), 0);
}

// Added onto the picture where the camera drew it, the glow is the picture the steps made
// through work copies, byte for byte, glowing or not.
TEST_P(GlowAreaTest, TheGlowDrawnStraightIsThePictureThroughWorkCopies) {
    rig();
    std::vector<SceneObject*> cameras{&Camera::main(*world)->sceneObject()};
    if (SceneObject* glowCam = world->findObject("Glow Camera"))
        cameras.push_back(glowCam);
    auto start = glowingSphere(sphere("Glowing", {-1.2f, 0, 0}));
    sphere("Near", {-1.2f, 0.5f, 1.5f}, {0, 0, 1, 1}); // partly hides the glowing one
    frame();
    {
        SCOPED_TRACE("nothing glows");
        auto [straight, copied] = straightAndThroughCopies(cameras);
        EXPECT_EQ(straight, copied);
    }
    start();
    for (int i = 0; i < 20; ++i)
        frame(0.1f);
    {
        SCOPED_TRACE("glowing");
        auto [straight, copied] = straightAndThroughCopies(cameras);
        EXPECT_EQ(straight, copied);
        EXPECT_GT(greenAt(HaloX - 19, CentreY), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, GlowAreaTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CommandList" : "Camera"; });

} // namespace refit::test

namespace refit::test {

TEST_F(HighlightImageTest, TheGlowCameraDrawsOnlyRoundTheGlowingObjects) {
    cameraGlowRig();
    auto& glowing = sphere("Glowing", {-1.6f, 0, 0});
    auto& glow = glowing.addComponent<GlowObject>();
    glow.GlowColor = {0, 1, 0, 1};
    sphere("Near", {-1.6f, 0, 1.5f}); // behind the glowing one, within its halo
    sphere("Far", {2.5f, 0, 0});      // well beyond the halo
    auto glowCameraDraws = [&] {
        std::vector<std::string> drawn;
        FramePlan plan = FramePlanner::of(*world).plan();
        for (const auto& pass : plan.passes)
            if (pass.label.rfind("Glow Camera opaque", 0) == 0) {
                EXPECT_TRUE(pass.scissor.has_value());
                for (const auto& op : pass.ops)
                    if (auto* d = std::get_if<plan::Draw>(&op))
                        drawn.push_back(d->label);
            }
        return drawn;
    };
    frame();
    EXPECT_TRUE(glowCameraDraws().empty()); // nothing glows yet
    glow.StartGlow();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(glowCameraDraws(), (std::vector<std::string>{"Glowing", "Near"}));
    glow.StopGlow();
    for (int i = 0; i < 120 && glow.enabled(); ++i)
        frame();
    EXPECT_TRUE(glowCameraDraws().empty()); // black adds no glow
}

} // namespace refit::test
