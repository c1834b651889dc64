/*
 * Drives a mode switcher and a click-outside detector in a small test world and checks their
 * effects from outside: log lines, animator triggers, active objects and fired signals. The first
 * fixture wires a UIManager to an info panel, a slider group and two touch zones, and leaves the
 * first step to the test, because start-up itself requests a mode. The second fixture runs its
 * first frame in the constructor and then plays pointer input frame by frame. Effects persist
 * between actions, so tests that count them clear the log, the signals and the triggers first.
 */
#include "info/RegisterInfo.h"
#include "info/TriggerEventWhenClickOutsideUI.h"
#include "info/UIManager.h"

#include "platform/input/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// infoAnimator sits on the info object and carries the Show flag of the detail panel, while
// animator sits on the UI object and receives the mode triggers.
class UIManagerTest : public test::WorldTest {
protected:
    // No step is taken here, so a test can still change the mode or drop a reference before the
    // manager's start-up runs in the first step().
    UIManagerTest() {
        registerInfo(TypeRegistry::instance());
        auto& info = createObject("Info");
        infoAnimator = &info.addComponent<Animator>();
        auto& manager = info.addComponent<InformationManager>();
        // Enough for the manager's start-up to reach its animator.
        manager.detailTextScrollBar = Ref<Scrollbar>(createObject("Bar").addComponent<Scrollbar>());
        manager.transparencyScrollBar = manager.detailTextScrollBar;
        manager.detailParent = Ref<SceneObject>(createObject("Detail"));
        manager.completeModel = Ref<SceneObject>(createObject("Complete"));
        manager.completeModelMaterial = std::make_shared<Material>();
        auto& ui = createObject("UI");
        animator = &ui.addComponent<Animator>();
        modes = &ui.addComponent<UIManager>();
        group = &createObject("Slider").addComponent<CanvasGroup>();
        modes->sliderCanvasGroup = Ref<CanvasGroup>(group);
        toSlider = &createObject("BackToSlider");
        toDetail = &createObject("BackToDetail");
        modes->touchZoneForGettingBackToSliderMode = Ref<SceneObject>(toSlider);
        modes->touchZoneForGettingBackToDetailMode = Ref<SceneObject>(toDetail);
        modes->informationManager = Ref<InformationManager>(manager);
        // Signals are recorded by name in firing order, so one comparison checks which fired, how
        // often and in what order.
        modes->OnSliderModeSet.addListener([this] { signals.push_back("slide"); });
        modes->OnDetailModeSet.addListener([this] { signals.push_back("detail"); });
    }
    // Clears what the start-up left, so that a case sees only its own effects.
    void reset() {
        clearLog();
        signals.clear();
        // A trigger stays set across later calls. Without this, the FadeIn from start-up would
        // fail the first row of the transition table, which expects no trigger.
        for (auto t : {"Detail", "Slider", "FadeIn", "FadeOut"})
            animator->ResetTrigger(t);
    }
    // The arguments say which zone should be active. The slider zone is the one leading back to
    // slider mode, so it is on while detail mode is shown.
    void expectZones(bool slider, bool detail) {
        EXPECT_EQ(toSlider->activeSelf(), slider);
        EXPECT_EQ(toDetail->activeSelf(), detail);
    }

    Animator* infoAnimator = nullptr;
    Animator* animator = nullptr;
    UIManager* modes = nullptr;
    CanvasGroup* group = nullptr;
    SceneObject* toSlider = nullptr;
    SceneObject* toDetail = nullptr;
    std::vector<std::string> signals;
};

// Start-up requests Hide from a different mode, so the full entry runs: both log lines, the FadeIn
// trigger and both zones off. Neither signal fires.
TEST_F(UIManagerTest, StartUpEntersTheHiddenState) {
    clearLog();
    step();
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"SELECT MODE Hide", "WE HIDE EVERYTHING"}));
    EXPECT_EQ(modes->uIMode, UIMode::Hide);
    EXPECT_TRUE(animator->GetTrigger("FadeIn"));
    expectZones(false, false);
    EXPECT_TRUE(signals.empty());
}

// Start-up still asks for Hide, but the manager is already there, so the request ends after its
// log line. The zones begin active and stay so, which shows that the entry steps were skipped.
TEST_F(UIManagerTest, StartUpInHiddenModeOnlyLogs) {
    modes->uIMode = UIMode::Hide;
    clearLog();
    step();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"SELECT MODE Hide"});
    EXPECT_FALSE(animator->GetTrigger("FadeIn"));
    expectZones(true, true);
}

// Covers the nine pairs of current and requested mode. A request for the current mode logs one
// line, with no trigger and no signal; a real change sets one trigger, and entering Slide or
// Detail also fires one signal.
TEST_F(UIManagerTest, TransitionTable) {
    struct Case {
        UIMode from;
        UIMode requested;
        std::vector<std::string> log;
        const char* trigger; // nullptr: none
        std::vector<std::string> signals;
    };
    using enum UIMode;
    const std::vector<std::string> slideLog{"SELECT MODE Slide", "HIDEEE"};
    const std::vector<std::string> hideLog{"SELECT MODE Hide", "WE HIDE EVERYTHING"};
    const Case cases[] = {
        {Slide, Slide, {"SELECT MODE Slide"}, nullptr, {}},
        {Slide, Detail, {"SELECT MODE Detail"}, "Detail", {"detail"}},
        {Slide, Hide, hideLog, "FadeIn", {}},
        {Detail, Slide, slideLog, "Slider", {"slide"}},
        {Detail, Detail, {"SELECT MODE Detail"}, nullptr, {}},
        {Detail, Hide, hideLog, "FadeIn", {}},
        {Hide, Slide, slideLog, "Slider", {"slide"}},
        {Hide, Detail, {"SELECT MODE Detail"}, "Detail", {"detail"}},
        {Hide, Hide, {"SELECT MODE Hide"}, nullptr, {}},
    };
    step();
    for (auto& c : cases) {
        SCOPED_TRACE(TypeRegistry::instance().enumName(c.from) + " -> " +
                     TypeRegistry::instance().enumName(c.requested));
        // The field is written directly, so the starting mode is set without running an entry;
        // reset() then removes what the previous row left.
        modes->uIMode = c.from;
        reset();
        modes->SelectMode(c.requested);
        EXPECT_EQ(modes->uIMode, c.requested);
        EXPECT_EQ(logTexts(), c.log);
        EXPECT_EQ(signals, c.signals);
        for (auto t : {"Detail", "Slider", "FadeIn", "FadeOut"})
            EXPECT_EQ(animator->GetTrigger(t), c.trigger && std::string(c.trigger) == t) << t;
    }
}

TEST_F(UIManagerTest, SignalsFireAfterEveryOtherStepOfTheEntry) {
    step();
    std::vector<bool> seen;
    // The listener samples the state at the moment the signal fires, so each entry in seen is a
    // step that must be done by then. seen starts empty, so a signal that does not fire fails the
    // comparison too.
    modes->OnDetailModeSet.addListener([&] {
        seen = {!group->interactable, toSlider->activeSelf(), !toDetail->activeSelf(),
                infoAnimator->GetBool("Show"), animator->GetTrigger("Detail")};
    });
    modes->SelectMode(UIMode::Detail);
    EXPECT_EQ(seen, std::vector<bool>(5, true));
    // If this signal did not fire, seen would keep the five values from the detail entry and
    // differ in length from the six expected.
    modes->OnSliderModeSet.addListener([&] {
        seen = {group->interactable,
                !toSlider->activeSelf(),
                toDetail->activeSelf(),
                !infoAnimator->GetBool("Show"),
                animator->GetTrigger("Slider"),
                modes->uIMode == UIMode::Slide};
    });
    modes->SelectMode(UIMode::Slide);
    EXPECT_EQ(seen, std::vector<bool>(6, true));
}

// Detail locks the slider group, offers the way back to the slider and raises Show; Slide reverses
// all three.
TEST_F(UIManagerTest, DetailAndSlideEntriesSwitchControlsZonesAndButtons) {
    step();
    modes->SelectMode(UIMode::Detail);
    EXPECT_FALSE(group->interactable);
    expectZones(true, false);
    EXPECT_TRUE(infoAnimator->GetBool("Show"));
    modes->SelectMode(UIMode::Slide);
    EXPECT_TRUE(group->interactable);
    expectZones(false, true);
    EXPECT_FALSE(infoAnimator->GetBool("Show"));
}

TEST_F(UIManagerTest, SelectModeSlideActsOnlyOnce) {
    step();
    reset();
    modes->SelectModeSlide();
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"SELECT MODE Slide", "HIDEEE"}));
    EXPECT_TRUE(animator->GetTrigger("Slider"));
    EXPECT_EQ(signals, std::vector<std::string>{"slide"});
    EXPECT_TRUE(modes->once);
    // Leaving Slide makes the second call meaningful: a plain request for Slide from Detail would
    // log, trigger and signal, so the silence below comes from the once flag.
    modes->SelectMode(UIMode::Detail);
    reset();
    modes->SelectModeSlide();
    EXPECT_TRUE(logTexts().empty());
    EXPECT_EQ(modes->uIMode, UIMode::Detail);
    EXPECT_TRUE(signals.empty());
}

TEST_F(UIManagerTest, SetModeOnlyLogsTheCurrentMode) {
    step();
    modes->SelectMode(UIMode::Detail);
    reset();
    // SetMode logs like a repeated request for the current mode and enters nothing, so the detail
    // signal stays silent.
    modes->SetMode();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"SELECT MODE Detail"});
    EXPECT_TRUE(signals.empty());
}

TEST_F(UIManagerTest, DirectTriggersRepeatAndHideKeepsTheMode) {
    step();
    modes->SelectMode(UIMode::Detail);
    reset();
    // SelectMode would stop after its log line, as the mode is already Detail; the direct trigger
    // runs the entry again.
    modes->TriggerDetailMode();
    EXPECT_EQ(signals, std::vector<std::string>{"detail"}) << "no equality test";
    // Both zones go off but uIMode stays Detail. The SelectMode(Detail) below therefore counts as
    // a repeat and does not bring the zones back.
    modes->HideEverything();
    EXPECT_EQ(modes->uIMode, UIMode::Detail);
    EXPECT_FALSE(group->interactable);
    expectZones(false, false);
    reset();
    modes->SelectMode(UIMode::Detail);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"SELECT MODE Detail"});
    expectZones(false, false);

    modes->uIMode = UIMode::Hide;
    reset();
    // FadeOut is set without leaving Hide, so the following request for Hide is still a repeat.
    modes->ShowEverything();
    EXPECT_EQ(logTexts(), std::vector<std::string>{"WE SHOW EVERYTHING"});
    EXPECT_TRUE(animator->GetTrigger("FadeOut"));
    EXPECT_EQ(modes->uIMode, UIMode::Hide);
    reset();
    modes->SelectMode(UIMode::Hide);
    EXPECT_FALSE(animator->GetTrigger("FadeIn")) << "still Hide: ignored";
}

TEST_F(UIManagerTest, MissingReferenceStopsWithTheEarlierStepsDone) {
    // The reference is dropped before the first step and the log is cleared after it, so the
    // single error counted below comes from the direct call.
    modes->touchZoneForGettingBackToDetailMode.reset();
    step();
    clearLog();
    // The entry sets the mode, locks the group and turns on the slider zone before the missing
    // zone stops it; the Detail trigger would come after that. The effects already made are not
    // rolled back.
    guarded("UIManager.TriggerDetailMode", [&] { modes->TriggerDetailMode(); });
    EXPECT_EQ(modes->uIMode, UIMode::Detail);
    EXPECT_FALSE(group->interactable);
    EXPECT_TRUE(toSlider->activeSelf());
    EXPECT_FALSE(animator->GetTrigger("Detail"));
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
}

// The tests tell the trigger where the pointer is through onPointerEntered and onPointerExited.
// With neither call made, it treats the pointer as outside. The step in the constructor gets its
// first frame over before input arrives.
class ClickOutsideTest : public test::WorldTest {
protected:
    ClickOutsideTest() {
        registerInfo(TypeRegistry::instance());
        auto& menu = createObject("Menu");
        group = &menu.addComponent<CanvasGroup>();
        trigger = &menu.addComponent<TriggerEventWhenClickOutsideUI>();
        trigger->onClickOutsideUI.addListener([this] { ++fired; });
        step();
    }
    // Press and release land in separate frames, so the trigger meets a frame with the pointer
    // held before the one with the release.
    void click() {
        auto& input = Input::of(*world);
        input.pointerDown({10, 10});
        step();
        input.pointerUp({10, 10});
        step();
    }
    CanvasGroup* group = nullptr;
    TriggerEventWhenClickOutsideUI* trigger = nullptr;
    int fired = 0;
};

TEST_F(ClickOutsideTest, ReleaseOverTheElementKeepsIt) {
    trigger->onPointerEntered();
    click();
    EXPECT_EQ(fired, 0);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts);
}

// Hiding sets alpha to 0 and stops raycasts but leaves the object active, so the component keeps
// running and the second click fires again although the element is already hidden.
TEST_F(ClickOutsideTest, EachReleaseOutsideHidesLogsAndFiresOnce) {
    trigger->onPointerEntered();
    trigger->onPointerExited();
    group->interactable = true;
    click();
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_TRUE(group->interactable) << "interactable is left alone";
    EXPECT_TRUE(trigger->sceneObject().activeSelf());
    EXPECT_EQ(logTexts(), std::vector<std::string>{"OUTSIDE OF MENU CLICK"});
    stepFrames(3);
    EXPECT_EQ(fired, 1) << "a held or idle pointer is no release";
    click();
    EXPECT_EQ(fired, 2);
}

TEST_F(ClickOutsideTest, ShowTakesEffectNextFrameAndIgnoresThatFramesRelease) {
    click();
    ASSERT_EQ(fired, 1);
    auto& input = Input::of(*world);
    input.pointerDown({5, 5});
    step();
    // Show is called between two frames, and the release arrives in the frame that applies it.
    // Acting on that release would hide the element again at once, so it must not fire; the next
    // full click does.
    trigger->Show();
    input.pointerUp({5, 5});
    step();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(fired, 1);
    click();
    EXPECT_EQ(fired, 2);
}

// No mouse button is involved: the lifted finger alone is the release, and as nothing was entered
// it counts as outside.
TEST_F(ClickOutsideTest, LiftedTouchCountsAsARelease) {
    auto& input = Input::of(*world);
    input.touchDown(0, {3, 3});
    step();
    input.touchUp(0);
    step();
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace refit
