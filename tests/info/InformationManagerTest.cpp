/*
 * Checks the panel that shows a selected piece's record and controls its detail text, the complete
 * model's opacity and the video button. The first frame applies the start options, remembers the
 * material's alpha and starts listening to the opacity bar. Setup then copies a record into the
 * texts and gives the button a new listener, whose press hides the buttons and hands clip and
 * start time to the video controller. Destroying the manager puts the remembered alpha back.
 * Several tests pin the log order, because it shows how far a call got before it failed.
 */
#include "info/InformationManager.h"
#include "info/RegisterInfo.h"

#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// A manager with every reference in place; the video controller's player has no clip, so a
// request shows in the controller's fields.
class InformationManagerTest : public test::WorldTest {
protected:
    // No frame is run here, unlike in many fixtures, so a test can still change the start options
    // or destroy the manager before its first frame.
    InformationManagerTest() {
        registerInfo(TypeRegistry::instance());
        material = std::make_shared<Material>();
        // The alpha of 0.8 differs from the 0.5 the opacity bar starts at, so an unwanted write at
        // start-up would show.
        material->setColor({0.2f, 0.4f, 0.6f, 0.8f});
        auto& panel = createObject("Panel");
        managerObject = &panel;
        manager = &panel.addComponent<InformationManager>();
        // No field is set to the animator: the manager has to find it on its own object.
        animator = &panel.addComponent<Animator>();
        manager->selectedCaillouName = Ref<Text>(createObject("Name").addComponent<Text>());
        manager->videoPlayButton = Ref<Button>(createObject("Video").addComponent<Button>());
        manager->completeModel = Ref<SceneObject>(createObject("Complete"));
        manager->completeModelMaterial = material;
        manager->transparencyScrollBar =
            Ref<Scrollbar>(createObject("Opacity").addComponent<Scrollbar>());
        manager->detailParent = Ref<SceneObject>(createObject("Detail"));
        // The text is a child of the detail object, so hiding the parent hides it too.
        manager->informationDetailsText =
            Ref<Text>(createObject("DetailText", manager->detailParent.get()).addComponent<Text>());
        manager->detailTextScrollBar =
            Ref<Scrollbar>(createObject("DetailBar").addComponent<Scrollbar>());
        auto& video = createObject("VideoScreen");
        video.addComponent<VideoPlayer>();
        controller = &video.addComponent<VideoController>();
        manager->videoController = Ref<VideoController>(controller);
        manager->videoURL = {"clips/none0.mp4", "clips/none1.mp4"};
    }
    std::shared_ptr<CaillouSettings> record(std::string name, int clip, float start) {
        auto r = std::make_shared<CaillouSettings>();
        r->Name = std::move(name);
        r->detailText = "about " + r->Name;
        r->videoIndex = clip;
        r->videoStartTime = start;
        return r;
    }
    Button& button() { return *manager->videoPlayButton; }
    Scrollbar& opacityBar() { return *manager->transparencyScrollBar; }

    std::shared_ptr<Material> material;
    SceneObject* managerObject = nullptr;
    InformationManager* manager = nullptr;
    Animator* animator = nullptr;
    VideoController* controller = nullptr;
};

TEST_F(InformationManagerTest, StartUpHidesAndLeavesTheAuthoredOpacity) {
    step();
    EXPECT_FALSE(manager->detailParent->activeSelf());
    EXPECT_FALSE(manager->isDetailTextShowing);
    EXPECT_FALSE(manager->completeModel->activeSelf());
    EXPECT_FALSE(opacityBar().sceneObject().activeSelf());
    EXPECT_FALSE(manager->isCompleteModelShowing);
    EXPECT_FLOAT_EQ(opacityBar().value(), 0.5f);
    EXPECT_FLOAT_EQ(material->color().a, 0.8f) << "the 0.5 is set before the listener is added";
    EXPECT_FLOAT_EQ(manager->initialOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(manager->detailTextScrollBar->value(), 1);

    // The listener is in place after the first frame. It changes the alpha only, and the other
    // three channels keep their values.
    opacityBar().setValue(0.25f);
    EXPECT_EQ(material->color(), (Rgba{0.2f, 0.4f, 0.6f, 0.25f}));
}

TEST_F(InformationManagerTest, DetailPanelCanStartShownAtItsBeginning) {
    manager->hideDetailOnStart = false;
    manager->hideCompleteModelOnStart = false;
    // Moved away from 1 beforehand, so the check below proves that start-up sets the bar back.
    manager->detailTextScrollBar->setValue(0.3f);
    step();
    EXPECT_TRUE(manager->detailParent->activeSelf());
    EXPECT_TRUE(manager->isDetailTextShowing);
    EXPECT_FLOAT_EQ(manager->detailTextScrollBar->value(), 1);
    EXPECT_TRUE(manager->completeModel->activeSelf());
    EXPECT_TRUE(opacityBar().sceneObject().activeSelf());
}

TEST_F(InformationManagerTest, ToggleCompleteModelTwiceReturnsAndKeepsTheAlpha) {
    step();
    manager->ToggleCompleteModel();
    EXPECT_TRUE(manager->completeModel->activeSelf());
    EXPECT_TRUE(opacityBar().sceneObject().activeSelf());
    manager->ToggleCompleteModel();
    EXPECT_FALSE(manager->completeModel->activeSelf());
    EXPECT_FALSE(opacityBar().sceneObject().activeSelf());
    // Toggling switches the objects on and off without going through the bar's value, so the alpha
    // stays at 0.8.
    EXPECT_FLOAT_EQ(material->color().a, 0.8f);
    manager->ToggleDetailText();
    EXPECT_TRUE(manager->isDetailTextShowing);
    EXPECT_TRUE(manager->detailParent->activeSelf());
}

TEST_F(InformationManagerTest, SetupShowsTheRecordAndLogsInOrder) {
    step();
    // Put at the other end first, so that Setup's return to 1 can be seen.
    manager->detailTextScrollBar->setValue(0);
    clearLog();
    manager->Setup(record("P12", 1, 205));
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"SETUP DONE FOR P12", "TODO"}));
    EXPECT_EQ(manager->selectedCaillouName->text, "P12");
    EXPECT_EQ(manager->informationDetailsText->text, "about P12");
    EXPECT_FLOAT_EQ(manager->detailTextScrollBar->value(), 1);
}

TEST_F(InformationManagerTest, VideoButtonPlaysTheLatestSetupsCopies) {
    step();
    int authoredCalls = 0;
    // A listener wired in the scene data survives Setup's removal of the code-added ones.
    auto& counter = createObject("Counter").addComponent<Animator>();
    button().onClick.addAuthored({Ref<EngineObject>(&counter), "SetTrigger", Value("Pressed")});
    int otherCodeListener = 0;
    button().onClick.addListener([&] { ++otherCodeListener; });
    auto first = record("001", 0, 12);
    auto second = record("002", 1, 42.5f);
    manager->Setup(first);
    // The second Setup removes the listener the first one added. Otherwise one press would start
    // both clips.
    manager->Setup(second);
    second->videoStartTime = 99; // changed after Setup: the listener keeps its copy
    second->videoIndex = 0;
    EXPECT_EQ(button().onClick.listenerCount(), 2u) << "one authored, one code-added";
    clearLog();
    button().Click();
    authoredCalls = counter.GetTrigger("Pressed");
    EXPECT_EQ(authoredCalls, 1);
    // Setup clears every code-added listener, including those it did not add itself, so this one
    // is not called.
    EXPECT_EQ(otherCodeListener, 0);
    // Index 1 and 42.5 are the values at the time of Setup, not the 0 and 99 written to the record
    // afterwards.
    EXPECT_EQ(logTexts()[0], "Video prepare 1 - - 42.5");
    EXPECT_EQ(logTexts()[1], "HIDEEE");
    EXPECT_FLOAT_EQ(controller->startTime, 42.5f);
    // Index 1 picks the second entry of videoURL.
    EXPECT_EQ(controller->videoPlayer->url(), "clips/none1.mp4");
}

TEST_F(InformationManagerTest, VideoPressTakesTheButtonsOutEvenForABadIndex) {
    step();
    manager->ShowInformationButtons();
    ASSERT_TRUE(animator->GetBool("Show"));
    clearLog();
    // The list has two entries, so 0 and 1 are valid and 5 is not. The request is logged and the
    // buttons are hidden before the index is checked, so both happen even though the call fails.
    guarded("InformationManager.VideoPrepare", [&] { manager->VideoPrepare(5, 3); });
    EXPECT_FALSE(animator->GetBool("Show"));
    auto log = logTexts();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Video prepare 5 - - 3");
    EXPECT_EQ(log[1], "HIDEEE");
    EXPECT_EQ(log[2], "IndexOutOfRangeError in InformationManager.VideoPrepare: index 5 is outside "
                      "InformationManager.videoURL of size 2");
    // The index error comes before the start time is handed over, which would have made this 3.
    EXPECT_FLOAT_EQ(controller->startTime, 0) << "the controller is not touched";
}

TEST_F(InformationManagerTest, EmptyRecordStopsSetupBeforeAnyChange) {
    step();
    manager->Setup(record("001", 0, 1));
    clearLog();
    // The record is checked before the texts or the button are touched, so the name and the single
    // listener from the earlier Setup survive.
    guarded("InformationManager.Setup", [&] { manager->Setup(nullptr); });
    EXPECT_EQ(logTexts(),
              (std::vector<std::string>{"NullReferenceError in InformationManager.Setup: "
                                        "CaillouSettings is empty or destroyed"}));
    EXPECT_EQ(manager->selectedCaillouName->text, "001");
    EXPECT_EQ(button().onClick.listenerCount(), 1u);
}

TEST_F(InformationManagerTest, DestroyingRestoresTheFirstFrameAlpha) {
    step();
    // The bar lowers the alpha to 0.1, so the return to 0.8 can only come from the value
    // remembered in the first frame.
    opacityBar().setValue(0.1f);
    EXPECT_FLOAT_EQ(material->color().a, 0.1f);
    managerObject->destroy();
    // The frame after destroy gives the manager's clean-up a chance to run before the material is
    // read.
    step();
    EXPECT_FLOAT_EQ(material->color().a, 0.8f);
}

TEST_F(InformationManagerTest, DestroyedBeforeItsFirstFrameLeavesTheMaterialAlone) {
    // Destroyed with no step before it, so no alpha was remembered. Restoring an unset 0 would
    // leave the material fully transparent for whatever else uses it.
    managerObject->destroy();
    step();
    EXPECT_FLOAT_EQ(material->color().a, 0.8f) << "no first-frame alpha to restore, not 0";
}

TEST_F(InformationManagerTest, MissingAnimatorStopsTheButtonOperations) {
    animator->destroy();
    // The step lets the animator's removal finish before the manager looks for it.
    step();
    clearLog();
    guarded("InformationManager.HideInformationButtons",
            [&] { manager->HideInformationButtons(); });
    auto log = logTexts();
    ASSERT_EQ(log.size(), 2u);
    // The message is logged before the animator is needed, so it appears even though the operation
    // then fails.
    EXPECT_EQ(log[0], "HIDEEE");
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text. The rest of the message is left open.
    EXPECT_EQ(log[1].rfind("NullReferenceError in InformationManager.HideInformationButtons", 0),
              0u);
}

} // namespace
} // namespace refit
