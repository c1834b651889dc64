// What the frame planner decides, checked on the plan itself: no GL context, no pixels.

#include "support/TestWorld.h"

#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/Graphics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/scene/Reflection.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A step that gives no answer of its own about how it uses the picture. The planner then has to
// take it as one that changes the picture, which is what makes a work copy necessary in the tests
// below.
class PlanStep : public Component {
    REFIT_TYPE(PlanStep, Component)
public:
    void onImageRendered(RenderImage&, RenderImage&) override {}
};
void PlanStep::bind(TypeBuilder<PlanStep>&) {}

// The same behaviour under a second type name. Plans list steps by type name, so two types are
// needed to see the order of a chain.
class OtherStep : public Component {
    REFIT_TYPE(OtherStep, Component)
public:
    void onImageRendered(RenderImage&, RenderImage&) override {}
};
void OtherStep::bind(TypeBuilder<OtherStep>&) {}

// A step that answers what it is told to; its answer can fail.
class UseStep : public Component {
    REFIT_TYPE(UseStep, Component)
public:
    // Tests set both fields directly after adding the component; bind registers neither of them.
    ImageStepUse use = ImageStepUse::PassThrough;
    bool fails = false;
    ImageStepUse imageStepUse() override {
        // The failure comes before the answer is looked at, so with fails set the value of use has
        // no effect.
        if (fails)
            throw std::runtime_error("no answer");
        return use;
    }
    void onImageRendered(RenderImage&, RenderImage&) override {}
};
void UseStep::bind(TypeBuilder<UseStep>&) {}

// A component with hooks, none of them an image step's.
class NoStep : public Component {
    REFIT_TYPE(NoStep, Component)
public:
    void onFrame() override {}
};
void NoStep::bind(TypeBuilder<NoStep>&) {}

// A step that only reads the finished picture.
class ReadStep : public NoStep {
    // The base has no image step hook, so this type counts as a step only if the registry looks at
    // the hooks a derived class adds, not just at those of its base.
    REFIT_TYPE(ReadStep, NoStep)
public:
    void onImageDrawn(RenderImage&) override {}
};
void ReadStep::bind(TypeBuilder<ReadStep>&) {}

class FramePlannerTest : public WorldTest {
protected:
    // The step types are registered up front so that the registry knows which hooks each one has
    // before a plan is made. The 160 × 120 screen is the size behind the viewport numbers further
    // down.
    FramePlannerTest() {
        registerRender(TypeRegistry::instance());
        TypeRegistry::instance().add<PlanStep>();
        TypeRegistry::instance().add<OtherStep>();
        TypeRegistry::instance().add<UseStep>();
        TypeRegistry::instance().add<ReadStep>();
        Graphics::of(*world).setScreenSize(160, 120);
    }

    // The camera looks along +z from z = -5, so a shape's distance is its z plus 5. It clears to a
    // colour by default and thus keeps nothing of what is under it; tests about keeping the
    // picture switch to Depth themselves.
    Camera& addCamera(const std::string& name, float depth = 0) {
        auto& o = createObject(name);
        o.setPosition({0, 0, -5});
        auto& cam = o.addComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.depth = depth;
        return cam;
    }

    // Each shape gets a material of its own, so setting a queue on one leaves the others alone.
    // With -1 the shader settles where it is drawn: Refit/Transparent lands in the transparent
    // pass with no queue given.
    SceneObject& addShape(const std::string& name, Vec3 position,
                          const std::string& shader = "Refit/Lit", int queue = -1) {
        auto& o = createObject(name);
        o.setPosition(position);
        o.addComponent<MeshFilter>().mesh = primitives::cube(1);
        auto material = std::make_shared<Material>(shader);
        material->setRenderQueue(queue);
        o.addComponent<MeshRenderer>().setSharedMaterial(material);
        return o;
    }

    FramePlan plan() { return FramePlanner::of(*world).plan(); }

    static std::vector<std::string> passLabels(const FramePlan& plan) {
        std::vector<std::string> out;
        for (const auto& p : plan.passes)
            out.push_back(p.label);
        return out;
    }
    // "Object:Shader" for every draw of the passes with that label.
    static std::vector<std::string> draws(const FramePlan& plan, const std::string& label) {
        std::vector<std::string> out;
        for (const auto& p : plan.passes)
            if (p.label == label)
                for (const auto& op : p.ops)
                    if (auto* d = std::get_if<plan::Draw>(&op))
                        out.push_back(d->label + ":" + d->shader->name());
        return out;
    }
    // Gives the first pass with the label, or null if there is none. The pointer leads into the
    // plan passed in, so it must not outlive that plan; a plan made inside a call lasts only to
    // the end of the full expression.
    static const RenderPass* pass(const FramePlan& plan, const std::string& label) {
        for (const auto& p : plan.passes)
            if (p.label == label)
                return &p;
        return nullptr;
    }
};

TEST_F(FramePlannerTest, CamerasRunInDepthOrderEachClearingThenOpaqueThenTransparent) {
    // Late is created first but has the higher depth, so the expected order can come only from
    // depth. The disabled camera sits between them at 0 and must leave no trace, not even an entry
    // in cameras.
    addCamera("Late", 2).clearFlags = CameraClearFlags::Depth;
    addCamera("Early", -1);
    auto& off = addCamera("Off", 0);
    off.setEnabled(false);
    // Near is 3 away, Far 8 and Overlay 5. By distance alone Overlay would come second, so finding
    // it first shows that the queue is compared before the distance.
    addShape("Near", {0, 0, -2});
    addShape("Far", {0, 0, 3});
    addShape("Glass far", {0, 0, 3}, "Refit/Transparent");
    addShape("Glass near", {0, 0, -2}, "Refit/Transparent");
    addShape("Overlay", {0, 0, 0}, "Refit/Unlit", 1000); // an earlier queue goes first

    FramePlan p = plan();
    ASSERT_EQ(p.cameras.size(), 2u);
    EXPECT_EQ(p.cameras[0].name, "Early");
    EXPECT_EQ(p.cameras[1].name, "Late");
    EXPECT_THAT(passLabels(p), ElementsAre("Early clear", "Early opaque", "Early transparent",
                                           "Late clear", "Late opaque", "Late transparent"));
    const RenderPass* lateClear = pass(p, "Late clear");
    ASSERT_NE(lateClear, nullptr);
    // at throws on a pass without operations and std::get on an operation of another kind, so a
    // plan of the wrong shape fails the test here instead of being misread.
    auto& clear = std::get<plan::Clear>(lateClear->ops.at(0));
    EXPECT_TRUE(clear.depth);
    EXPECT_FALSE(clear.color); // a depth-only camera keeps the picture under it
    // Opaque front to back after the earlier queue, transparent back to front.
    EXPECT_THAT(draws(p, "Early opaque"),
                ElementsAre("Overlay:Refit/Unlit", "Near:Refit/Lit", "Far:Refit/Lit"));
    EXPECT_THAT(draws(p, "Early transparent"),
                ElementsAre("Glass far:Refit/Transparent", "Glass near:Refit/Transparent"));
    for (const auto& op : pass(p, "Early transparent")->ops)
        EXPECT_TRUE(std::get<plan::Draw>(op).transparentQueue);
    // The screen is drawn by a camera: no black clear of its own.
    EXPECT_EQ(pass(p, "screen clear"), nullptr);
    EXPECT_EQ(p.passes[0].target, &Graphics::of(*world).screenImage());
}

TEST_F(FramePlannerTest, WithoutACameraOnTheScreenTheScreenIsClearedBlack) {
    auto& cam = addCamera("Offscreen");
    cam.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{32, 16, 24});
    FramePlan p = plan();
    ASSERT_FALSE(p.passes.empty());
    EXPECT_EQ(p.passes[0].label, "screen clear");
    // The screen clear takes index 0, so the camera's own passes start at 1. They take their size
    // from the 32 × 16 image and not from the screen.
    EXPECT_EQ(p.passes[1].target, cam.targetTexture.get());
    EXPECT_EQ(p.passes[1].width, 32);
    EXPECT_EQ(p.passes[1].height, 16);
}

TEST_F(FramePlannerTest, EdgesAreSmoothedAfterTheCamerasAndBeforeTheUiWhenAsked) {
    auto& screenCamera = addCamera("Main Camera");
    addShape("Cube", {0, 0, 0});
    // One quad is enough to bring a ui pass into the plan; without it the order of smoothing and
    // ui could not be seen.
    Graphics::of(*world).uiDrawList().quads.push_back(UiQuad{});
    EXPECT_EQ(pass(plan(), "smooth edges"), nullptr); // off unless the project asks

    Graphics::of(*world).setSmoothEdges(true);
    FramePlan p = plan();
    EXPECT_THAT(passLabels(p), ElementsAre("Main Camera clear", "Main Camera opaque",
                                           "Main Camera transparent", "smooth edges", "ui"));
    const RenderPass* smooth = pass(p, "smooth edges");
    EXPECT_EQ(smooth->target, &Graphics::of(*world).screenImage());
    EXPECT_TRUE(std::holds_alternative<plan::SmoothEdges>(smooth->ops.at(0)));

    // Nothing drew the screen but its black clear: nothing to smooth.
    screenCamera.targetTexture = std::make_shared<RenderImage>(RenderImageDesc{32, 16, 24});
    EXPECT_EQ(pass(plan(), "smooth edges"), nullptr);
}

TEST_F(FramePlannerTest, EachCameraDrawsTheLayersOfItsCullingMask) {
    auto& base = addCamera("Base", 0);
    base.cullingMask = 1 << 0;
    auto& overlay = addCamera("Overlay", 1);
    overlay.cullingMask = (1 << 4) | (1 << 31);
    addShape("Default", {0, 0, 0});
    addShape("Fourth", {0, 0, 0}).setLayer(4);
    // Last is one unit further away than Fourth, which fixes the order of the two in the front to
    // back opaque pass.
    addShape("Last", {0, 0, 1}).setLayer(31);
    auto& line = createObject("Line").addComponent<LineRenderer>();
    line.setPositions({{0, 0, 0}, {1, 0, 0}});
    line.sceneObject().setLayer(4);
    // Its layer is the same as Default's, within Base's mask, so only the disabled renderer can
    // keep it out of Base opaque.
    auto& hidden = addShape("Disabled renderer", {0, 0, 0});
    hidden.getComponent<MeshRenderer>()->setEnabled(false);

    FramePlan p = plan();
    EXPECT_THAT(draws(p, "Base opaque"), ElementsAre("Default:Refit/Lit"));
    EXPECT_THAT(draws(p, "Overlay opaque"), ElementsAre("Fourth:Refit/Lit", "Last:Refit/Lit"));
    // Lines are planned as operations of their own kind, which draws() skips. The pass is used
    // without a null check, so this also relies on a transparent pass being planned when it has
    // nothing to draw, as for Base.
    auto lines = [&](const std::string& label) {
        std::vector<std::string> out;
        for (const auto& op : pass(p, label)->ops)
            if (auto* l = std::get_if<plan::Lines>(&op))
                out.push_back(l->label + " " + std::to_string(l->vertexCount));
        return out;
    };
    EXPECT_THAT(lines("Base transparent"), IsEmpty());
    EXPECT_THAT(lines("Overlay transparent"), ElementsAre("Line 4")); // two points, two sides
}

TEST_F(FramePlannerTest, ReplacementDrawsTheShadersWhoseTagMatchesTheReplacement) {
    auto& library = ShaderLibrary::of(*world);
    // The tag decides which objects are drawn, by comparing its value in the object's shader with
    // its value in the replacement. Red and AsRed both say Red for Kind and match; Blue has
    // another value and is left out.
    library.add(std::make_shared<Shader>(Shader::parse(
        "#shader Test/Red\n#tag Kind Red\n#pass\n#fragment\nvoid main() {}\n", "red")));
    library.add(std::make_shared<Shader>(Shader::parse(
        "#shader Test/Blue\n#tag Kind Blue\n#pass\n#fragment\nvoid main() {}\n", "blue")));
    library.add(std::make_shared<Shader>(Shader::parse(
        "#shader Test/AsRed\n#tag Kind Red\n#pass\n#fragment\nvoid main() {}\n", "as red")));
    addShape("Red", {-1, 0, 0}, "Test/Red");
    addShape("Blue", {1, 0, 0}, "Test/Blue");
    addShape("Plain", {0, 0, 1}, "Refit/Unlit");
    Camera& cam = addCamera("Cam");
    auto replacement = library.find("Test/AsRed");

    struct Case {
        std::string tag;
        std::vector<std::string> expected;
    };
    // An empty tag turns the comparison off, so all three shapes are drawn with the replacement.
    // Red and Blue are equally far from the camera and are expected in the order they were
    // created; Plain is further back and comes last.
    const Case cases[] = {
        {"Kind", {"Red:Test/AsRed"}},
        {"", {"Red:Test/AsRed", "Blue:Test/AsRed", "Plain:Test/AsRed"}},
        {"Missing", {}}, // a tag no shader has: nothing is drawn
    };
    for (const Case& c : cases) {
        cam.setReplacementShader(replacement, c.tag);
        EXPECT_EQ(draws(plan(), "Cam opaque"), c.expected) << "tag \"" << c.tag << "\"";
        // Given for one rendering, the replacement overrides the camera's own.
        cam.resetReplacementShader();
        // The reset just before matters: with the camera's own replacement still set, this call
        // would give the same draws even if its arguments were ignored.
        EXPECT_EQ(
            draws(FramePlanner::of(*world).planCamera(cam, replacement.get(), c.tag), "Cam opaque"),
            c.expected)
            << "tag \"" << c.tag << "\" given for one rendering";
    }
    cam.resetReplacementShader();
    EXPECT_THAT(draws(plan(), "Cam opaque"),
                ElementsAre("Red:Test/Red", "Blue:Test/Blue", "Plain:Refit/Unlit"));
}

TEST_F(FramePlannerTest, CommandListsRunAtTheirEventsWithTheGlobalsTheySet) {
    Camera& cam = addCamera("Cam");
    auto& cube = addShape("Cube", {0, 0, 0});
    addShape("Glass", {0, 0, 0}, "Refit/Transparent");
    const int colour = Shader::propertyToId("_PlanColour");
    const int temp = Shader::propertyToId("_PlanTemp");
    struct At {
        CameraEvent event;
        const char* name;
    };
    // AfterEverything is added first on purpose. The passes must follow the order of the events in
    // a frame, not the order in which the lists were added.
    const At events[] = {{CameraEvent::AfterEverything, "after everything"},
                         {CameraEvent::BeforeForwardOpaque, "before opaque"},
                         {CameraEvent::AfterForwardOpaque, "after opaque"},
                         {CameraEvent::BeforeForwardAlpha, "before alpha"},
                         {CameraEvent::AfterForwardAlpha, "after alpha"},
                         {CameraEvent::BeforeImageEffects, "before effects"},
                         {CameraEvent::AfterImageEffects, "after effects"}};
    for (const At& at : events) {
        auto list = std::make_shared<CommandList>(at.name);
        cam.addCommandList(at.event, list);
    }
    // Only this list gets commands; the other six stay empty and still get a pass each, which
    // makes their place in the plan visible. Its own passes are split by target: one before the
    // switch, one in the temporary image and one for the blit back.
    auto opaque = cam.commandLists(CameraEvent::AfterForwardOpaque).at(0);
    opaque->setGlobalColor(colour, {0, 1, 0, 1});
    opaque->getTemporaryImage(temp, {40, 20, 0});
    opaque->setRenderTarget(temp);
    opaque->clearRenderTarget(false, true, {0, 0, 0, 0});
    // The override material changes only how the cube is drawn: the planned draw keeps the
    // object's name as its label.
    opaque->drawRenderer(*cube.getComponent<MeshRenderer>(),
                         std::make_shared<Material>("Refit/Unlit"));
    opaque->blit(temp, RenderTargetId::cameraTarget());

    FramePlan p = plan();
    EXPECT_THAT(passLabels(p),
                ElementsAre("Cam clear", "Cam list before opaque", "Cam opaque",
                            "Cam list after opaque", "Cam list after opaque",
                            "Cam list after opaque", "Cam list before alpha", "Cam transparent",
                            "Cam list after alpha", "Cam list before effects",
                            "Cam list after effects", "Cam list after everything"));
    // Index 4 is the middle one of the three passes after opaque. The clear and the draw share a
    // target, so they are two operations of one pass.
    const RenderPass& drawn = p.passes[4];
    RenderImage* screen = &Graphics::of(*world).screenImage();
    EXPECT_NE(drawn.target, screen);
    EXPECT_EQ(drawn.width, 40);
    ASSERT_EQ(drawn.ops.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<plan::Clear>(drawn.ops[0]));
    auto& draw = std::get<plan::Draw>(drawn.ops[1]);
    EXPECT_EQ(draw.label, "Cube");
    // Drawn into the temporary: the camera's projection with the temporary's aspect.
    EXPECT_NE(p.views.at(static_cast<std::size_t>(draw.view)).projection, p.views.at(0).projection);
    EXPECT_EQ(p.passes[5].target, screen); // the blit back into the camera's picture
    EXPECT_EQ(std::get<plan::Blit>(p.passes[5].ops.at(0)).source, drawn.target);
    // The colour the list sets is seen from the list on, not by what was drawn before it.
    auto colourSeen = [&](const plan::Draw& d) {
        const Vec4* v = p.globals.at(static_cast<std::size_t>(d.globals)).vector(colour);
        return v ? v->y : -1.0f;
    };
    EXPECT_EQ(colourSeen(std::get<plan::Draw>(pass(p, "Cam opaque")->ops.at(0))), -1.0f);
    EXPECT_EQ(colourSeen(draw), 1.0f);
    EXPECT_EQ(colourSeen(std::get<plan::Draw>(pass(p, "Cam transparent")->ops.at(0))), 1.0f);
    // The list's temporary is published under its id and pooled again once the camera is done.
    EXPECT_NE(Graphics::of(*world).globalTexture(temp), nullptr);
    EXPECT_EQ(Graphics::of(*world).temporariesInUse(), 0u);
}

TEST_F(FramePlannerTest, ImageStepsChainInComponentOrderBetweenTheirEvents) {
    Camera& cam = addCamera("Cam");
    // With Depth the old picture must stay visible under the new one. Since the geometry goes to a
    // work image, that image has to be filled from the screen first, which is the copy checked
    // below.
    cam.clearFlags = CameraClearFlags::Depth;
    auto& o = cam.sceneObject();
    o.addComponent<PlanStep>();
    // The disabled OtherStep stands before an enabled one of the same type. The chain must name
    // OtherStep once, so steps are filtered one by one and not by type.
    o.addComponent<OtherStep>().setEnabled(false);
    o.addComponent<OtherStep>();
    cam.addCommandList(CameraEvent::BeforeImageEffects, std::make_shared<CommandList>("before"));
    cam.addCommandList(CameraEvent::AfterImageEffects, std::make_shared<CommandList>("after"));
    addShape("Cube", {0, 0, 0});

    FramePlan p = plan();
    ASSERT_EQ(p.cameras.size(), 1u);
    const CameraPlan& c = p.cameras[0];
    EXPECT_THAT(c.imageSteps.steps, ElementsAre("PlanStep", "OtherStep"));
    RenderImage* screen = &Graphics::of(*world).screenImage();
    EXPECT_EQ(c.target, screen);
    EXPECT_NE(c.picture, screen); // the geometry goes to a work image the steps read
    EXPECT_EQ(c.imageSteps.source, c.picture);
    EXPECT_EQ(c.imageSteps.destination, screen);
    EXPECT_EQ(pass(p, "Cam opaque")->target, c.picture);
    // beforePass is the index of the first pass that runs after the steps. The list before the
    // effects still writes the work image, and the list after them already writes the screen. The
    // check keeps the index below within range.
    ASSERT_LT(c.imageSteps.beforePass, p.passes.size());
    EXPECT_EQ(p.passes[c.imageSteps.beforePass - 1].label, "Cam list before");
    EXPECT_EQ(p.passes[c.imageSteps.beforePass - 1].target, c.picture);
    EXPECT_EQ(p.passes[c.imageSteps.beforePass].label, "Cam list after");
    EXPECT_EQ(p.passes[c.imageSteps.beforePass].target, screen);
    // Keeping what is under it, the camera starts from a copy of its target.
    EXPECT_EQ(p.passes.at(c.firstPass).label, "Cam copy in");
    EXPECT_EQ(std::get<plan::Blit>(p.passes[c.firstPass].ops.at(0)).source, screen);

    // Without steps the camera draws straight into its target.
    o.getComponent<PlanStep>()->setEnabled(false);
    for (auto* step : o.getComponents<OtherStep>())
        step->setEnabled(false);
    FramePlan bare = plan();
    EXPECT_THAT(bare.cameras.at(0).imageSteps.steps, IsEmpty());
    EXPECT_EQ(bare.cameras[0].picture, screen);
    EXPECT_EQ(pass(bare, "Cam opaque")->target, screen);
}

// What the steps answer decides whether the camera needs a work copy at all.
TEST_F(FramePlannerTest, AWorkCopyOnlyWhenAStepChangesThePicture) {
    using U = ImageStepUse;
    // chain holds the steps that run one after another on the picture, afterDraw those that only
    // read the finished picture, and passed those that let it through and are left out of the run.
    struct Case {
        const char* name;
        std::vector<U> uses; // UseSteps in this order, then a PlanStep when transforming is true
        bool transforming;
        bool workCopy;
        std::vector<std::string> chain, afterDraw, passed;
    };
    const Case cases[] = {
        {"passing through", {U::PassThrough}, false, false, {}, {}, {"UseStep"}},
        {"reading after the draw", {U::AfterDraw}, false, false, {}, {"UseStep"}, {}},
        {"both", {U::AfterDraw, U::PassThrough}, false, false, {}, {"UseStep"}, {"UseStep"}},
        // Next to a step that changes the picture, a reading step runs in the chain.
        {"reading and changing", {U::AfterDraw}, true, true, {"UseStep", "PlanStep"}, {}, {}},
        {"passing and changing", {U::PassThrough}, true, true, {"PlanStep"}, {}, {"UseStep"}},
    };
    RenderImage* screen = &Graphics::of(*world).screenImage();
    addShape("Cube", {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& cam = addCamera("Cam");
        cam.clearFlags = CameraClearFlags::Depth; // a work copy would start as a copy of the screen
        for (U use : c.uses)
            cam.sceneObject().addComponent<UseStep>().use = use;
        // PlanStep is added last, so in the chain it has to follow the reading step.
        if (c.transforming)
            cam.sceneObject().addComponent<PlanStep>();

        FramePlan p = plan();
        ASSERT_EQ(p.cameras.size(), 1u);
        const CameraPlan& cp = p.cameras[0];
        EXPECT_EQ(cp.picture != screen, c.workCopy);
        EXPECT_EQ(pass(p, "Cam opaque")->target, cp.picture);
        EXPECT_EQ(pass(p, "Cam copy in") != nullptr, c.workCopy);
        EXPECT_EQ(cp.imageSteps.steps, c.chain);
        EXPECT_EQ(cp.imageSteps.afterDraw, c.afterDraw);
        EXPECT_EQ(cp.imageSteps.passed, c.passed);
        // Without a work copy the picture is the screen itself, so source and destination are then
        // the same image.
        EXPECT_EQ(cp.imageSteps.source, cp.picture);
        EXPECT_EQ(cp.imageSteps.destination, screen);
        EXPECT_TRUE(cp.unusedBy.empty());
        // The work image is already back in the pool when the plan is returned. The plan keeps the
        // pointer, but does not hold a temporary in use.
        EXPECT_EQ(Graphics::of(*world).temporariesInUse(), 0u);
        // All the cases share one world. Left active, this camera would show up in the next case's
        // plan, break the count of one and give two cameras the same pass labels.
        cam.sceneObject().setActive(false);
    }
}

// Known from its type, a component without image step hooks costs no work copy, not even in
// the first frame.
TEST_F(FramePlannerTest, ARegisteredTypeWithoutImageStepHooksIsNoStep) {
    const TypeRegistry& types = TypeRegistry::instance();
    // Component is the base the hooks are overridden from, so inheriting them must not count.
    // Otherwise each component on a camera would look like a step.
    EXPECT_FALSE(types.get(typeid(Component)).hasImageStep);
    EXPECT_FALSE(types.get(typeid(NoStep)).hasImageStep);
    EXPECT_TRUE(types.get(typeid(ReadStep)).hasImageStep); // a hook of its own on a base without
    EXPECT_TRUE(types.get(typeid(PlanStep)).hasImageStep);
    EXPECT_TRUE(types.get(typeid(UseStep)).hasImageStep);

    // The registry's answer has to reach the planner: with NoStep attached the camera still draws
    // straight to the screen.
    Camera& cam = addCamera("Cam");
    cam.sceneObject().addComponent<NoStep>();
    FramePlan p = plan();
    EXPECT_EQ(p.cameras.at(0).picture, &Graphics::of(*world).screenImage());
    EXPECT_TRUE(p.cameras[0].imageSteps.steps.empty());
    EXPECT_TRUE(p.cameras[0].imageSteps.afterDraw.empty());
}

TEST_F(FramePlannerTest, ACameraWhosePictureNoStepReadsIsNotDrawn) {
    Camera& early = addCamera("Early", -1);
    addCamera("Late", 1);
    addShape("Cube", {0, 0, 0});
    auto& unused = early.sceneObject().addComponent<UseStep>();
    unused.use = ImageStepUse::Unused;
    // Every step is asked, also after one has said the picture goes unused.
    auto& after = early.sceneObject().addComponent<UseStep>();
    // The failing step comes second, after one that has already settled that the picture is
    // unused. Its logged error is the proof that it was asked as well.
    after.fails = true;

    FramePlan p = plan();
    ASSERT_EQ(p.cameras.size(), 2u);
    EXPECT_EQ(p.cameras[0].unusedBy, "UseStep");
    // The camera stays in the plan, with an empty range of passes, and unusedBy names the step
    // behind it.
    EXPECT_EQ(p.cameras[0].firstPass, p.cameras[0].endPass);
    EXPECT_EQ(pass(p, "Early clear"), nullptr);
    EXPECT_NE(pass(p, "Late opaque"), nullptr); // the others draw as ever
    auto errors = logTexts(LogLevel::Error);
    // The errors are counted before the second plan below, because that one asks the failing step
    // again. Exactly one match means one question for each plan.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) {
                                return e.find("UseStep.imageStepUse") != std::string::npos;
                            }),
              1);

    // A step whose answer fails goes through a work copy as steps always did.
    unused.use = ImageStepUse::PassThrough;
    FramePlan failing = plan();
    EXPECT_TRUE(failing.cameras[0].unusedBy.empty());
    // Both steps share a type name, but the one that passes the picture through is left out, so
    // the single entry is the one that failed.
    EXPECT_EQ(failing.cameras[0].imageSteps.steps, (std::vector<std::string>{"UseStep"}));
    EXPECT_NE(failing.cameras[0].picture, failing.cameras[0].target);
}

TEST_F(FramePlannerTest, ABackgroundTextureIsDrawnAfterTheClearBehindEverything) {
    Camera& cam = addCamera("Cam");
    cam.backgroundTexture = std::make_shared<Texture>(4, 2);
    cam.addCommandList(CameraEvent::BeforeForwardOpaque, std::make_shared<CommandList>("first"));
    addShape("Cube", {0, 0, 0});

    FramePlan p = plan();
    ASSERT_GE(p.passes.size(), 3u);
    EXPECT_EQ(p.passes[0].label, "Cam clear");
    // The background belongs to the clear pass as its second operation. That puts it ahead of the
    // list before opaque, so what such a list draws is not covered by it.
    ASSERT_EQ(p.passes[0].ops.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<plan::Clear>(p.passes[0].ops[0]));
    auto* background = std::get_if<plan::Background>(&p.passes[0].ops[1]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->texture, cam.backgroundTexture);
    EXPECT_EQ(p.passes[1].label, "Cam list first");
    EXPECT_EQ(p.passes[2].label, "Cam opaque");

    // A replacement rendering draws the objects alone.
    auto replacement = ShaderLibrary::of(*world).find("Refit/Unlit");
    // The empty tag lets the cube through, so the plan is not bare merely because nothing matched.
    FramePlan replaced = FramePlanner::of(*world).planCamera(cam, replacement.get(), "");
    for (const auto& pass : replaced.passes)
        for (const auto& op : pass.ops)
            EXPECT_FALSE(std::holds_alternative<plan::Background>(op)) << pass.label;
    // Copying a camera's settings leaves the background out.
    Camera& copy = addCamera("Copy");
    copy.copyFrom(cam);
    EXPECT_EQ(copy.backgroundTexture, nullptr);
}

TEST_F(FramePlannerTest, AFramedCameraDrawsInsideItsRectAndClearsTheWholeImage) {
    // The middle half of a 160 × 120 screen: 80 × 120 pixels from x = 40.
    Camera& cam = addCamera("Cam");
    cam.rect = {0.25f, 0, 0.5f, 1};
    cam.backgroundTexture = std::make_shared<Texture>(4, 2);
    addShape("Cube", {0, 0, 0});
    // Inside the screen, outside the view: left out.
    addShape("Beside", {-3, 0, 0});
    Graphics::of(*world).setSmoothEdges(true);
    const PixelRect viewport{40, 0, 80, 120};

    FramePlan p = plan();
    const RenderPass* clear = pass(p, "Cam clear");
    ASSERT_NE(clear, nullptr);
    // No scissor means the whole target is cleared. Limited to the view, the clear would leave old
    // pixels to its left and right. The background texture is held to the view by its own area
    // instead.
    EXPECT_FALSE(clear->scissor); // the backdrop around the view
    auto* background = std::get_if<plan::Background>(&clear->ops.at(1));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->area, viewport);
    const RenderPass* opaque = pass(p, "Cam opaque");
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->scissor, viewport);
    ASSERT_EQ(opaque->ops.size(), 1u);
    EXPECT_EQ(std::get<plan::Draw>(opaque->ops[0]).label, "Cube");
    EXPECT_EQ(pass(p, "Cam transparent")->scissor, viewport);
    auto& smooth = std::get<plan::SmoothEdges>(pass(p, "smooth edges")->ops.at(0));
    EXPECT_EQ(smooth.area, viewport);

    // A draw area and the rect: only where both are.
    cam.drawArea = [](const Camera&) { return PixelRect{0, 0, 60, 60}; };
    // The rect covers x from 40 to 120 and the draw area from 0 to 60, which leaves 40 to 60, a
    // width of 20. In height, 0 to 60 lies within 0 to 120.
    EXPECT_EQ(pass(plan(), "Cam opaque")->scissor, (PixelRect{40, 0, 20, 60}));

    // The whole screen: nothing is cut.
    cam.drawArea = nullptr;
    cam.rect = {0, 0, 1, 1};
    FramePlan whole = plan();
    // A view as large as its target has no scissor and no areas at all, rather than ones that
    // happen to cover the whole image.
    EXPECT_FALSE(pass(whole, "Cam opaque")->scissor);
    EXPECT_FALSE(std::get<plan::Background>(pass(whole, "Cam clear")->ops.at(1)).area);
    EXPECT_FALSE(std::get<plan::SmoothEdges>(pass(whole, "smooth edges")->ops.at(0)).area);
}

} // namespace refit::test
