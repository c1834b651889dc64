/*
 * Runs GlowController frame by frame and inspects the command list it records on its camera,
 * without looking at any drawn pixels. GlowObjectCmd components register themselves with the
 * controller in their first frame, and each frame the controller records a pre-pass of their
 * renderers followed by a blur at quarter size. The controller records before the objects fade, so
 * a colour change shows up in the list one frame late. That is why the tests step once to
 * register, call StartGlow(), and then step twice before reading a lit result.
 */
#include "support/TestWorld.h"

#include "highlight/GlowController.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/RegisterHighlight.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"

#include <algorithm>
#include <string>

namespace refit::test {

// Shares the scene builders for these tests. The command list and the info log are the two things
// they check, so the exact log wording matters here.
class GlowControllerTest : public WorldTest {
protected:
    GlowControllerTest() { registerHighlight(TypeRegistry::instance()); }

    GlowController& addController() {
        auto& cam = createObject("Main Camera");
        // The camera has to be there before the controller, which looks for it during its own
        // set-up.
        cam.addComponent<Camera>();
        return cam.addComponent<GlowController>();
    }
    GlowObjectCmd& addGlowing(const std::string& name, int renderers) {
        auto& o = createObject(name);
        auto material = std::make_shared<Material>("Refit/Lit");
        // The renderers go on children named after the parent plus an index, such as "Alpha0",
        // while the glow component sits on the parent. With zero renderers the object still
        // registers but has nothing to draw.
        for (int i = 0; i < renderers; ++i)
            createObject(name + std::to_string(i), &o)
                .addComponent<MeshRenderer>()
                .setSharedMaterial(material);
        return o.addComponent<GlowObjectCmd>();
    }
    std::size_t countLog(const std::string& text) const {
        auto texts = logTexts(LogLevel::Info);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(GlowControllerTest, AttachesItsNamedListBeforeTheImageSteps) {
    auto& controller = addController();
    auto* cam = controller.getComponent<Camera>();
    auto lists = cam->commandLists(CameraEvent::BeforeImageEffects);
    // Asserted rather than expected, because the next lines index the first element.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], controller.commandList());
    EXPECT_EQ(lists[0]->name(), "Glowing Objects Buffer");
    EXPECT_EQ(GlowController::instance(), &controller);
}

TEST_F(GlowControllerTest, WithoutObjectsItStillClearsTheImagesEachFrame) {
    auto& controller = addController();
    step();
    const auto& list = *controller.commandList();
    EXPECT_EQ(countLog("glowable obj count: 0"), 1u);
    EXPECT_EQ(list.count<CommandList::DrawRenderer>(), 0u);
    // One full-size pre-pass image and two blur images are taken even when there is nothing to
    // draw.
    EXPECT_EQ(list.count<CommandList::GetTemporary>(), 3u);
    // The pre-pass and both blur images are cleared; with nothing lit there is nothing to blur.
    EXPECT_EQ(list.count<CommandList::ClearRenderTarget>(), 3u);
    EXPECT_EQ(list.count<CommandList::Blit>(), 0u);
    step();
    EXPECT_EQ(countLog("glowable obj count: 0"), 2u);
}

TEST_F(GlowControllerTest, BlursOnlyRoundTheObjectsThatAreLit) {
    auto& controller = addController();
    // A quarter of 400 × 200 gives the 100 × 50 blur image that the expected rectangle is measured
    // in.
    Graphics::of(*world).setScreenSize(400, 200);
    auto& lit = addGlowing("Lit", 1);
    lit.GlowColor = {0, 1, 0, 1};
    lit.sceneObject().setPosition({0, 0, 10}); // in the middle of the view
    lit.sceneObject().child(0).addComponent<MeshFilter>().mesh = primitives::sphere(1, 8, 6);
    auto& dark = addGlowing("Dark", 1);
    dark.sceneObject().setPosition({0, 0, -10}); // behind the camera, and black
    step();
    lit.StartGlow();
    // This frame is recorded while the object is still black and only then starts the fade; the
    // next one records a colour that is lit.
    step();
    step();
    std::vector<PixelRect> areas;
    for (auto& c : controller.commandList()->commands())
        if (auto* blit = std::get_if<CommandList::Blit>(&c)) {
            ASSERT_TRUE(blit->scissor.has_value());
            areas.push_back(*blit->scissor);
        }
    // The copy and the two passes, round the middle of the 100 × 50 blurred image: the box of
    // the unit sphere 9 units off (pixels 180 to 220 across, 80 to 120 up, at 60 degrees) at a
    // quarter, grown by the blur's reach of 6.
    ASSERT_EQ(areas.size(), 3u);
    for (const auto& a : areas)
        EXPECT_EQ(a, (PixelRect{39, 14, 22, 22}));
}

TEST_F(GlowControllerTest, DrawsEveryRendererOfEveryObjectAndLogsALinePerRenderer) {
    auto& controller = addController();
    auto& a = addGlowing("Alpha", 2);
    auto& b = addGlowing("Beta", 3);
    b.GlowColor = {0, 1, 0, 1};
    step(); // the objects register in their first frame
    // Drops the lines of the registering frame, so the counts below cover exactly the two steps
    // that follow.
    clearLog();
    b.StartGlow();
    step();
    // The controller records before the objects fade in a frame: the colour of that moment.
    Rgba current = b.CurrentColor();
    step();
    const auto& list = *controller.commandList();
    // The list is recorded afresh each frame, so it holds 2 + 3 draws for the last frame, not ten
    // for both.
    EXPECT_EQ(list.count<CommandList::DrawRenderer>(), 5u);
    EXPECT_EQ(countLog("glowable obj count: 2"), 2u);
    // The line is logged once per renderer and names the object's total: 2 renderers over 2 frames
    // give 4 lines for Alpha, and 3 over 2 give 6 for Beta.
    EXPECT_EQ(countLog("Alpha length: 2"), 4u);
    EXPECT_EQ(countLog("Beta length: 3"), 6u);
    // Each object's draws follow the global colour of that object.
    std::vector<Vec4> colours;
    for (auto& c : list.commands())
        if (auto* set = std::get_if<CommandList::SetGlobalVector>(&c))
            if (set->propertyId == Shader::propertyToId("_GlowColor"))
                colours.push_back(set->value);
    ASSERT_EQ(colours.size(), 2u);
    // Colours come in the order of registration. Alpha was never told to glow, so it is still
    // drawn, but in transparent black.
    EXPECT_EQ(colours[0], Vec4(0, 0, 0, 0));
    EXPECT_GT(current.g, 0);
    EXPECT_EQ(colours[1], Vec4(current.r, current.g, current.b, current.a));
    (void)a;
}

TEST_F(GlowControllerTest, AnObjectRegisteredTwiceIsDrawnTwice) {
    auto& controller = addController();
    auto& a = addGlowing("Alpha", 1);
    step();
    // The object already registered itself in the step above. The list does not filter duplicates,
    // so this call adds a second entry and a second draw.
    GlowController::RegisterObject(a);
    step();
    EXPECT_EQ(controller.glowableObjects().size(), 2u);
    EXPECT_EQ(controller.commandList()->count<CommandList::DrawRenderer>(), 2u);
}

TEST_F(GlowControllerTest, ObjectsWithoutAControllerAreIgnoredAndNeverDrawn) {
    auto& early = addGlowing("Early", 1);
    step();
    EXPECT_EQ(GlowController::instance(), nullptr);
    // With no instance the call is dropped, not queued: the controller created next starts with an
    // empty list, and the object does not register again by itself.
    GlowController::RegisterObject(early);
    auto& controller = addController();
    step();
    EXPECT_TRUE(controller.glowableObjects().empty());
    EXPECT_EQ(countLog("glowable obj count: 0"), 1u);
}

TEST_F(GlowControllerTest, AnObjectWithoutRenderersIsCountedAndAddsNoDraw) {
    auto& controller = addController();
    addGlowing("Bare", 0);
    step();
    step();
    // Both frames count the object, the first one included, so it registers before the controller
    // records in that frame.
    EXPECT_EQ(countLog("glowable obj count: 1"), 2u);
    EXPECT_EQ(controller.commandList()->count<CommandList::DrawRenderer>(), 0u);
    EXPECT_EQ(countLog("Bare length: 0"), 0u);
}

TEST_F(GlowControllerTest, ADestroyedObjectIsDroppedFromTheList) {
    auto& controller = addController();
    auto& a = addGlowing("Alpha", 1);
    addGlowing("Beta", 1);
    step();
    world->destroy(a.sceneObject());
    step();
    step();
    EXPECT_EQ(controller.glowableObjects().size(), 1u);
    // Two frames follow the destroy but only one logs a count of 1, because the first of them
    // still counts both objects.
    EXPECT_EQ(countLog("glowable obj count: 1"), 1u);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(GlowControllerTest, QuarterSizeImagesAndBlurOffsetFollowTheScreen) {
    struct Case {
        int width, height, blurWidth, blurHeight;
    };
    // Integer division makes 1081 / 4 and 1080 / 4 both 270, and 1920 / 4 is 480. For a 1 × 1
    // screen the quarter would be 0, so the size is held at 1.
    const Case cases[] = {{1081, 1920, 270, 480}, {1080, 1920, 270, 480}, {1, 1, 1, 1}};
    auto& controller = addController();
    for (const auto& c : cases) {
        Graphics::of(*world).setScreenSize(c.width, c.height);
        step();
        std::vector<RenderImageDesc> taken;
        // Starts at a value no real offset can have, so a list without the _BlurSize command fails
        // the comparison below.
        Vec4 blurSize(-1);
        for (auto& cmd : controller.commandList()->commands()) {
            if (auto* t = std::get_if<CommandList::GetTemporary>(&cmd))
                taken.push_back(t->desc);
            if (auto* set = std::get_if<CommandList::SetGlobalVector>(&cmd))
                if (set->propertyId == Shader::propertyToId("_BlurSize"))
                    blurSize = set->value;
        }
        ASSERT_EQ(taken.size(), 3u);
        EXPECT_EQ(taken[0].width, c.width);
        EXPECT_EQ(taken[0].height, c.height);
        EXPECT_EQ(taken[0].depthBits, 0);
        EXPECT_EQ(taken[0].format, RenderImageFormat::ARGB32);
        // The pre-pass image is taken first, at index 0 and full size; the two after it are the
        // blur images.
        for (int i : {1, 2}) {
            EXPECT_EQ(taken[i].width, c.blurWidth) << c.width;
            EXPECT_EQ(taken[i].height, c.blurHeight) << c.height;
        }
        // The offset is 1.5 texels of the blur image, not of the screen: at 270 × 480 that is
        // about 0.00556 across and 0.003125 up.
        EXPECT_EQ(blurSize, Vec4(1.5f / c.blurWidth, 1.5f / c.blurHeight, 0, 0)) << c.width;
        EXPECT_EQ(controller.blurTexelSize(), Vec2(1.5f / c.blurWidth, 1.5f / c.blurHeight));
    }
}

TEST_F(GlowControllerTest, TheRecordedListReadsAsText) {
    auto& controller = addController();
    auto& alpha = addGlowing("Alpha", 1);
    alpha.GlowColor = {1, 1, 1, 1};
    Graphics::of(*world).setScreenSize(1081, 1920);
    step();
    alpha.StartGlow();
    step();
    step();
    auto lines = controller.commandList()->describe();
    // The object sits at the camera's eye, so its glow may cover the whole image: nothing
    // needs clearing outside it.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "GetTemporary _GlowPrePassTex 1081x1920 depth 0 ARGB32 aa 1");
    EXPECT_EQ(lines[1], "SetRenderTarget _GlowPrePassTex");
    EXPECT_EQ(lines[2], "ClearRenderTarget depth true colour true (0, 0, 0, 0)");
    // Only the start of the line is compared, since the colour is part-way through its fade; rfind
    // from position 0 matches nowhere but at the beginning.
    EXPECT_EQ(lines[3].rfind("SetGlobalVector _GlowColor (", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "DrawRenderer Alpha0 Hidden/GlowCmdShader pass -1");
    EXPECT_EQ(lines[5], "GetTemporary _GlowBlurredTex 270x480 depth 0 Default aa 1");
    EXPECT_EQ(lines[6], "GetTemporary _TempTex0 270x480 depth 0 Default aa 1");
    EXPECT_EQ(lines[8], "Blit _GlowPrePassTex -> _GlowBlurredTex copy in 0,0 270x480");
    EXPECT_EQ(lines[9], "Blit _GlowBlurredTex -> _TempTex0 Hidden/Blur pass 0 in 0,0 270x480");
    EXPECT_EQ(lines[10], "Blit _TempTex0 -> _GlowBlurredTex Hidden/Blur pass 1 in 0,0 270x480");
    // The rectangle is given as fractions of the image, so (0, 0, 1, 1) is the whole of it, in
    // line with the full 270 × 480 area of the blits above.
    EXPECT_EQ(lines[11], "SetGlobalVector _GlowRect (0, 0, 1, 1)");
}

TEST_F(GlowControllerTest, WithoutACameraTheSetUpReportsTheMissingCamera) {
    auto& o = createObject("NoCamera");
    o.addComponent<GlowController>();
    // No step is needed first: the set-up runs, and fails, while the component is being added.
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GlowController.onCreate"), std::string::npos) << errors[0];
}

} // namespace refit::test
