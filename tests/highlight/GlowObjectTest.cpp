/*
 * Checks the fade of a glow component frame by frame, mostly once for each of two component types,
 * in a world stepped by hand. Typically a test builds a glowing object, steps once so that the
 * initial fade to transparent black is over, then starts or stops the glow and compares the colour
 * after chosen frame times. The component disables itself when a fade arrives, which is what the
 * frame-counting helper waits for. The last three tests use one variant only and look at which
 * renderers and materials the colour reaches.
 */
#include "support/TestWorld.h"

#include "highlight/GlowObject.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/RegisterHighlight.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <string>

namespace refit::test {

namespace {
const Rgba Red{1, 0, 0, 1};
const Rgba OpaqueBlack{0, 0, 0, 1};
const Rgba Clear{0, 0, 0, 0};
} // namespace

// Both glow variants share the fade; the camera variant also writes its materials.
template <class T>
class GlowFadeTest : public WorldTest {
protected:
    // googletest builds a new fixture for each test, so this registration runs again every time.
    GlowFadeTest() { registerHighlight(TypeRegistry::instance()); }

    // An object with two renderers (itself with two slots, a child with one) and the glow.
    T& makeGlowing(Rgba color) {
        auto& o = createObject("Piece");
        shared = std::make_shared<Material>("Refit/Lit");
        // The same material fills both slots, so with the child's single slot there are three
        // slots to write but only two renderers.
        o.template addComponent<MeshRenderer>().setSharedMaterials({shared, shared});
        auto& child = createObject("Child", &o);
        child.template addComponent<MeshRenderer>().setSharedMaterial(shared);
        auto& glow = o.template addComponent<T>();
        glow.GlowColor = color;
        return glow;
    }
    // Runs frames until the fade disables the component; the number of frames it took.
    int runFade(T& glow, float dt, int limit = 2000) {
        int frames = 0;
        // The limit keeps a fade that never arrives from hanging the test; the component is then
        // still enabled, and the callers' checks on that fail.
        while (glow.enabled() && frames < limit) {
            step(dt);
            ++frames;
        }
        return frames;
    }
    std::shared_ptr<Material> shared;
};

using GlowTypes = ::testing::Types<GlowObject, GlowObjectCmd>;
TYPED_TEST_SUITE(GlowFadeTest, GlowTypes);

TYPED_TEST(GlowFadeTest, AtSceneStartFadesToTransparentBlackInOneFrameAndStops) {
    // The base class depends on the type parameter, so its members are found only through this->.
    auto& glow = this->makeGlowing(Red);
    this->step();
    EXPECT_FALSE(glow.enabled());
    EXPECT_EQ(glow.CurrentColor(), Clear);
    EXPECT_EQ(glow.Renderers().size(), 2u);
}

TYPED_TEST(GlowFadeTest, StartGlowCoversAThirdOfTheWayPerFrameAt30FpsAndArrivesExactly) {
    auto& glow = this->makeGlowing(Red);
    this->step();
    glow.StartGlow();
    EXPECT_TRUE(glow.enabled());
    this->step(1.0f / 30);
    EXPECT_FLOAT_EQ(glow.CurrentColor().r, 1.0f / 3);
    EXPECT_FLOAT_EQ(glow.CurrentColor().a, 1.0f / 3);
    this->step(1.0f / 30);
    // With a factor of 10, a frame of 1/30 s covers 10/30 = 1/3 of the remaining distance: 1/3
    // first, then 1/3 + (2/3)/3 = 5/9.
    EXPECT_FLOAT_EQ(glow.CurrentColor().r, 5.0f / 9);
    this->runFade(glow, 1.0f / 30);
    EXPECT_FALSE(glow.enabled());
    EXPECT_EQ(glow.CurrentColor(), Red);
}

TYPED_TEST(GlowFadeTest, StopRightAfterStartTurnsBackFromTheColourReached) {
    auto& glow = this->makeGlowing(Red);
    this->step();
    glow.StartGlow();
    this->step(1.0f / 30);
    Rgba reached = glow.CurrentColor();
    glow.StopGlow();
    this->step(1.0f / 30);
    EXPECT_FLOAT_EQ(glow.CurrentColor().r, reached.r * 2 / 3);
    // Stopping aims at opaque black, not at transparent black, so red falls while alpha keeps
    // rising from 1/3 towards 1.
    EXPECT_GT(glow.CurrentColor().a, reached.a);
    this->runFade(glow, 1.0f / 30);
    EXPECT_EQ(glow.CurrentColor(), OpaqueBlack);
    EXPECT_FALSE(glow.enabled());
}

TYPED_TEST(GlowFadeTest, StartWhileAlreadyThereRunsOneFrame) {
    auto& glow = this->makeGlowing(Red);
    this->step();
    glow.StartGlow();
    this->step(0.1f); // a frame of 0.1 s jumps to the target at once
    EXPECT_EQ(glow.CurrentColor(), Red);
    EXPECT_FALSE(glow.enabled());
    glow.StartGlow();
    // Starting enables the component even with no distance left; its next frame finds the target
    // reached and disables it again.
    EXPECT_EQ(this->runFade(glow, 1.0f / 60), 1);
}

// Steps well below 1 leave a single-precision fade one unit in the last place short of its
// target unless the last step snaps; every one of these must end.
TYPED_TEST(GlowFadeTest, SlowFadesEndAtTheTargetExactly) {
    struct Case {
        float lerpFactor;
        float dt;
        Rgba color;
    };
    const Case cases[] = {{10, 1.0f / 60, {0.7f, 0.3f, 0.9f, 1}},
                          {1, 1.0f / 60, {0.123f, 0.456f, 0.789f, 0.5f}},
                          {3, 1.0f / 144, {1, 1, 1, 1}},
                          {25, 1.0f / 120, {0.01f, 0.99f, 0.5f, 1}}};
    for (const auto& c : cases) {
        auto& glow = this->makeGlowing(c.color);
        glow.LerpFactor = c.lerpFactor;
        this->step();
        glow.StartGlow();
        // The slowest case covers only 1/60 of the remaining distance per frame, hence a limit
        // well above the default.
        this->runFade(glow, c.dt, 20000);
        EXPECT_FALSE(glow.enabled()) << "factor " << c.lerpFactor;
        EXPECT_EQ(glow.CurrentColor(), c.color) << "factor " << c.lerpFactor;
    }
}

// A long frame must not carry the fade past its target: the step's factor stops at 1.
TYPED_TEST(GlowFadeTest, LongFramesLandOnTheTargetWithoutOvershootAndEnd) {
    // At the default factor of 10 these frames give 1.5, 2.5 and 3, all above 1.
    for (float dt : {0.15f, 0.25f, 0.3f}) {
        SCOPED_TRACE(dt);
        auto& glow = this->makeGlowing({0.8f, 0.4f, 0.2f, 0.6f});
        this->step();
        glow.StartGlow();
        this->step(dt);
        EXPECT_EQ(glow.CurrentColor(), (Rgba{0.8f, 0.4f, 0.2f, 0.6f}));
        EXPECT_FALSE(glow.enabled());
        glow.StopGlow();
        this->step(dt);
        EXPECT_EQ(glow.CurrentColor(), OpaqueBlack);
        EXPECT_FALSE(glow.enabled());
    }
}

TYPED_TEST(GlowFadeTest, OperationsAndColourAreReflected) {
    auto& glow = this->makeGlowing(Red);
    const TypeInfo& type = TypeRegistry::instance().get<TypeParam>();
    EXPECT_TRUE(type.hasOperation("StartGlow"));
    EXPECT_TRUE(type.hasOperation("StopGlow"));
    ASSERT_NE(type.findField("CurrentColor"), nullptr);
    // The current colour is reflected without a setter, as it is a result of the fade.
    EXPECT_FALSE(type.findField("CurrentColor")->set);
    EXPECT_FLOAT_EQ(type.findField("LerpFactor")->get(glow).asFloat(), 10);
}

using GlowObjectTest = GlowFadeTest<GlowObject>;

TEST_F(GlowObjectTest, WritesEveryOwnMaterialCopyAndLeavesTheSharedOneAlone) {
    auto& glow = makeGlowing(Red);
    step();
    glow.StartGlow();
    // One frame leaves the fade a third of the way, so the materials are compared with a colour in
    // between, not with the target.
    step(1.0f / 30);
    int written = 0;
    for (auto& r : glow.Renderers())
        for (auto& m : r->materials()) {
            EXPECT_NE(m, shared);
            EXPECT_EQ(m->color("_GlowColor"), glow.CurrentColor());
            ++written;
        }
    EXPECT_EQ(written, 3);
    EXPECT_FALSE(shared->hasProperty("_GlowColor"));
}

TEST_F(GlowObjectTest, InactiveDescendantsAndLaterRenderersDoNotGlow) {
    auto& glow = makeGlowing(Red);
    auto& hidden = createObject("Hidden", &glow.sceneObject());
    hidden.addComponent<MeshRenderer>().setSharedMaterial(shared);
    // Hidden before the first step, so it is already inactive when the scene starts.
    hidden.setActive(false);
    step();
    EXPECT_EQ(glow.Renderers().size(), 2u);
    auto& late = createObject("Late", &glow.sceneObject());
    auto& lateRenderer = late.addComponent<MeshRenderer>();
    lateRenderer.setSharedMaterial(shared);
    glow.StartGlow();
    // Three frames of a running fade would give the late renderer its own materials if the glow
    // wrote to it.
    stepFrames(3);
    EXPECT_FALSE(lateRenderer.hasOwnMaterials());
    EXPECT_EQ(glow.Renderers().size(), 2u);
}

TEST_F(GlowObjectTest, WithoutRenderersTheFadeRunsAndWritesNothing) {
    auto& o = createObject("Empty");
    auto& glow = o.addComponent<GlowObject>();
    glow.GlowColor = Red;
    step();
    glow.StartGlow();
    runFade(glow, 1.0f / 30);
    EXPECT_EQ(glow.CurrentColor(), Red);
    // Having no renderers is a valid setup, so it must not be logged as an error.
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace refit::test
