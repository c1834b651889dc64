/*
 * Drives an animator through a small controller parsed from text and reads back its current state,
 * its normalised time and the pose it wrote to the scene. Most tests set a parameter or call Play,
 * step the world by chosen times, then look at the panel's x or the image's colour; transitions
 * are taken while the world steps. The last tests load controllers from the project's assets,
 * whose names the components rely on, and feed broken texts to the parser, whose errors must name
 * the place and the problem.
 */
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/assets/AssetStore.h"
#include "platform/ui/Image.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// A panel that slides in (x 0 → 100 over 1 s) when "Show" is set and out again when cleared,
// a "Flash" trigger that turns its image red at once from any state, and a "Speed" threshold.
const char* PanelController = R"({
  "parameters": [
    {"name": "Show", "type": "bool"},
    {"name": "Flash", "type": "trigger"},
    {"name": "Speed", "type": "float", "default": 0.5}
  ],
  "layers": [{
    "defaultState": "Out",
    "states": [
      {"name": "Out", "curves": [{"field": "localPosition", "keys": [[0, [0, 0, 0]]]}]},
      {"name": "In", "length": 1, "curves": [
        {"field": "localPosition", "keys": [[0, [0, 0, 0]], [1, [100, 0, 0]]]}]},
      {"name": "Red", "curves": [
        {"path": "Image", "component": "Image", "field": "color", "keys": [[0, [1, 0, 0, 1]]]}]},
      {"name": "Fast", "length": 2, "loop": true}
    ],
    "transitions": [
      {"from": "Out", "to": "In", "conditions": [{"parameter": "Show"}]},
      {"from": "In", "to": "Out", "duration": 0.5,
       "conditions": [{"parameter": "Show", "mode": "ifNot"}]},
      {"from": "*", "to": "Red", "conditions": [{"parameter": "Flash"}]},
      {"from": "Red", "to": "Out", "exitTime": 1},
      {"from": "Out", "to": "Fast", "conditions": [{"parameter": "Speed", "mode": "greater",
                                                    "threshold": 2}]}
    ]
  }]
})";

class AnimatorTest : public test::WorldTest {
protected:
    AnimatorTest() {
        registerAnim(TypeRegistry::instance());
        panel = &createObject("Panel");
        // The child's name must stay "Image": the Red state's curve finds its target by that path.
        // The localPosition curves have no path and move the panel itself.
        image = &createObject("Image", panel).addComponent<Image>();
        animator = &panel->addComponent<Animator>();
        animator->setController(AnimatorController::parse(PanelController, "panel.json"));
    }
    float x() const { return panel->localPosition().x; }

    SceneObject* panel = nullptr;
    Image* image = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersTakeTheControllersDefaults) {
    EXPECT_FALSE(animator->GetBool("Show"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(animator->currentState(), "Out");
}

TEST_F(AnimatorTest, BoolConditionPlaysTheClipOverTime) {
    animator->SetBool("Show", true);
    step(0.25f);
    EXPECT_EQ(animator->currentState(), "In");
    // The transition is taken after the frame's advance, so the clip starts at 0 in that frame.
    EXPECT_NEAR(x(), 0, 1e-4);
    step(0.25f);
    EXPECT_NEAR(x(), 25, 1e-3);
    // Another 0.9 s brings the clip to 1.15 s of its 1 s length: the pose stays at the last key
    // while the normalised time runs on past 1.
    stepFrames(3, 0.3f);
    EXPECT_NEAR(x(), 100, 1e-3) << "a clip that does not loop holds its last pose";
    EXPECT_GT(animator->normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoStatesOverItsDuration) {
    animator->SetBool("Show", true);
    step(0.1f);
    // The step before this one only enters In at time 0, so these four steps add exactly the 1 s
    // that takes x to 100.
    stepFrames(4, 0.25f); // In, held at 100
    animator->SetBool("Show", false);
    // This short step starts the cross-fade without adding to it. Until the fade ends,
    // currentState still gives In and nextState gives Out.
    step(0.01f);
    ASSERT_TRUE(animator->isInTransition());
    EXPECT_EQ(animator->nextState(), "Out");
    step(0.25f); // 0.25 of 0.5 s: halfway between 100 and 0
    EXPECT_NEAR(x(), 50, 1e-3);
    step(0.25f);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->currentState(), "Out");
    EXPECT_NEAR(x(), 0, 1e-4);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatTakesIt) {
    animator->SetTrigger("Flash");
    EXPECT_TRUE(animator->GetTrigger("Flash"));
    // The transition from "*" has no duration, so a single step cuts straight to Red, with no fade
    // to wait for before checking the colour.
    step();
    EXPECT_EQ(animator->currentState(), "Red");
    EXPECT_FALSE(animator->GetTrigger("Flash"));
    EXPECT_EQ(image->color(), (Rgba{1, 0, 0, 1}));
    // A still pose is over at once, so the exit-time transition leads back on the next frame.
    step();
    EXPECT_EQ(animator->currentState(), "Out");
}

TEST_F(AnimatorTest, TriggerNoTransitionWantsStaysSet) {
    animator->Play("Red");
    // If time ran on, Red would lead back to Out, and from there the "*" transition could take
    // Flash and clear it.
    animator->speed = 0; // Red's exit time is never reached
    animator->SetTrigger("Flash");
    step();
    EXPECT_TRUE(animator->GetTrigger("Flash")) << "any-state transitions skip the current state";
    animator->ResetTrigger("Flash");
    EXPECT_FALSE(animator->GetTrigger("Flash"));
}

TEST_F(AnimatorTest, FloatConditionComparesWithTheThreshold) {
    // Speed starts at 0.5 and the threshold is 2: exactly 2 must not pass, while 2.5 below does.
    animator->SetFloat("Speed", 2);
    step();
    EXPECT_EQ(animator->currentState(), "Out") << "greater is strict";
    animator->SetFloat("Speed", 2.5f);
    step();
    EXPECT_EQ(animator->currentState(), "Fast");
}

TEST_F(AnimatorTest, PlayAtNormalizedTimeWithSpeedZeroHoldsThatPose) {
    // A start at 0.3 of a 1 s clip that moves x from 0 to 100 gives 30. Show is still false, so
    // the condition for leaving In is met throughout; with speed 0 the state and the pose must
    // hold all the same.
    animator->Play("In", 0, 0.3f);
    animator->speed = 0;
    stepFrames(5);
    EXPECT_EQ(animator->currentState(), "In");
    EXPECT_NEAR(x(), 30, 1e-3);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.3f);
}

TEST_F(AnimatorTest, LoopingClipWrapsAndSpeedScalesTime) {
    animator->Play("Fast");
    animator->speed = 2;
    // Play enters the state at once, so all three steps count, unlike a state entered by a
    // transition: 3 × 0.25 s at speed 2 is 1.5 s, and 1.5 / 2 is 0.75.
    stepFrames(3, 0.25f); // 1.5 s of a 2 s clip
    EXPECT_NEAR(animator->normalizedTime(), 0.75f, 1e-5);
}

TEST_F(AnimatorTest, PlayOfAnUnknownStateWarnsAndKeepsTheState) {
    animator->Play("Nowhere");
    // The state exists but the layer does not, as the controller has only layer 0. Each refused
    // call logs its own warning, in call order.
    animator->Play("In", 3);
    EXPECT_EQ(animator->currentState(), "Out");
    auto warnings = logTexts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Animator.Play(): Panel: no state \"Nowhere\" on layer 0");
    EXPECT_EQ(warnings[1], "Animator.Play(): Panel: the controller has no layer 3");
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotAdvance) {
    animator->SetBool("Show", true);
    step(0.1f);
    // In was entered at 0 by the step before, so x is about 50 here: midway through the clip,
    // where any advance while disabled would show.
    step(0.5f);
    float before = x();
    animator->setEnabled(false);
    step(0.25f);
    EXPECT_FLOAT_EQ(x(), before);
    animator->setEnabled(true);
    step(0.25f);
    EXPECT_GT(x(), before);
}

TEST_F(AnimatorTest, MissingTargetIsReportedOnceAndOthersStillAnimate) {
    // The image pointer must not be used from here on, as its object is gone; only the log is
    // checked.
    image->sceneObject().destroy();
    step();
    animator->SetTrigger("Flash");
    // Several frames run after the trigger so that a warning repeated on each frame would be
    // counted. The quoted target is the curve's path, then its component and field.
    stepFrames(3);
    auto warnings = logTexts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Animator.update(): Panel: cannot animate \"Image#Image.color\": no such object");
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(AnimatorTest, WithoutControllerOnlyParametersAndStatesAreKept) {
    auto& plain = createObject("Plain").addComponent<Animator>();
    // With no controller there is nothing to look the name up in, so any state on any layer is
    // accepted. The step must leave 0.5 as it is, since no clip length is known to advance it by.
    plain.Play("Anything", 1, 0.5f);
    step();
    EXPECT_EQ(plain.currentState(1), "Anything");
    EXPECT_FLOAT_EQ(plain.normalizedTime(1), 0.5f);
}

TEST_F(AnimatorTest, ShippedControllersLoadWithTheNamesTheComponentsUse) {
    struct Case {
        const char* path;
        std::vector<std::pair<const char*, AnimatorParameterType>> parameters;
        std::vector<const char*> states;
    };
    using enum AnimatorParameterType;
    // An empty list means that nothing of that kind is checked for the file, not that the file has
    // none. Renaming a listed parameter or state, or changing a parameter's type, fails here.
    const Case cases[] = {
        {"animators/ui_modes.json",
         {{"Detail", Trigger}, {"Slider", Trigger}, {"FadeIn", Trigger}, {"FadeOut", Trigger}},
         {}},
        {"animators/information_buttons.json", {{"Show", Bool}}, {}},
        {"animators/information_panel.json", {{"Show", Bool}}, {}},
        {"animators/piece_cell.json", {}, {"scroll"}},
    };
    for (auto& c : cases) {
        auto controller = world->assets().load<AnimatorController>(c.path);
        // A fatal check, since the controller is used through this pointer straight afterwards;
        // the same holds for each parameter below.
        ASSERT_TRUE(controller) << c.path;
        for (auto& [name, type] : c.parameters) {
            auto* p = controller->findParameter(name);
            ASSERT_TRUE(p) << c.path << ": " << name;
            EXPECT_EQ(p->type, type) << c.path << ": " << name;
        }
        // States are looked up on the first layer only, so a state on another layer cannot be
        // listed as the table stands.
        for (auto* state : c.states)
            EXPECT_TRUE(controller->layers[0].findState(state)) << c.path << ": " << state;
    }
}

TEST_F(AnimatorTest, TriggersForTheCurrentStateAreConsumedWhenTheyMayReenterIt) {
    auto& ui = createObject("UI");
    auto& a = ui.addComponent<Animator>();
    a.setController(world->assets().load<AnimatorController>("animators/ui_modes.json"));
    a.SetTrigger("FadeIn"); // the default state is Faded already
    step();
    // The transition re-enters Faded and so uses up the trigger. Were it still set once Visible is
    // reached, it would lead back to Faded.
    EXPECT_FALSE(a.GetTrigger("FadeIn")) << "a lingering trigger would undo a later FadeOut";
    a.SetTrigger("FadeOut");
    stepFrames(70); // the re-entry's cross-fade, then the one to Visible
    // The fade states are on layer 1, so the layer must be given here.
    EXPECT_EQ(a.currentState(1), "Visible");
}

TEST(AnimatorController, BadFilesNameTheLocationAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Locations are paths into the JSON with indices from 0, so keys/1/0 is the time of the second
    // key; only text that is not JSON gets a line and column. The unknown state "B" comes with an
    // exit time, so the rule that a transition needs conditions or an exit time is met there. The
    // last text also has an empty layer list, refused in the second case, so its message shows
    // that parameters are checked first.
    const Case cases[] = {
        {"[", "a.json: line 1, column 2: the file is not valid JSON"},
        {R"({"layers": []})", "a.json: /layers: expected a list of layers"},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})",
         "a.json: /layers/0/states/1/name: the state \"A\" is named twice"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B",
             "exitTime": 1}]}]})",
         "a.json: /layers/0/transitions/0/to: no state \"B\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A"}]}]})",
         "a.json: /layers/0/transitions/0: a transition needs conditions or an exit time"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A",
             "conditions": [{"parameter": "Show"}]}]}]})",
         "a.json: /layers/0/transitions/0/conditions/0/parameter: no parameter \"Show\""},
        {R"({"parameters": [{"name": "T", "type": "trigger"}], "layers": [{"states": [{"name":
             "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "T",
             "mode": "greater"}]}]}]})",
         "a.json: /layers/0/transitions/0/conditions/0/mode: \"greater\" and \"less\" need a "
         "float parameter"},
        {R"({"layers": [{"states": [{"name": "A", "curves": [{"field": "x", "keys": [[1, 0],
             [0, 1]]}]}]}]})",
         "a.json: /layers/0/states/0/curves/0/keys/1/0: expected key times in increasing order"},
        {R"({"layers": [{"states": [{"name": "A", "curves": [{"field": "x", "keys": [[0, 0],
             [1, [1, 2]]]}]}]}]})",
         "a.json: /layers/0/states/0/curves/0/keys/1/1: expected the same kind of value as the "
         "curve's first key"},
        {R"({"parameters": [{"name": "S", "type": "int"}], "layers": []})",
         "a.json: /parameters/0/type: expected \"bool\", \"trigger\" or \"float\""},
    };
    for (auto& c : cases) {
        try {
            AnimatorController::parse(c.text, "a.json");
            // Reached only when the parser accepts the text. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const AssetError& e) {
            // The expected text may stand anywhere in the message, which leaves room for further
            // detail such as the JSON parser's own words.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\nexpected: " << c.message;
        }
    }
}

} // namespace
} // namespace refit
