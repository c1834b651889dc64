/*
 * Checks how the information panel picks an entry by name, fills its texts and moves in and out. A
 * request made while the panel is hidden fills it at once. One made while it shows first sends it
 * out, waits in scaled time, then fills it and brings it back. The fixture wires a displayer, an
 * animator and a toggle with entries A, B and C, and the tests compare the animator's flag with
 * the title to see which stage has been reached.
 */
#include "info/InformationDisplayer.h"
#include "info/RegisterInfo.h"

#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

class InformationDisplayerTest : public test::WorldTest {
protected:
    InformationDisplayerTest() {
        registerInfo(TypeRegistry::instance());
        auto& panel = createObject("Panel");
        panelObject = &panel;
        animator = &panel.addComponent<Animator>();
        displayer = &panel.addComponent<InformationDisplayer>();
        displayer->nameText = Ref<Text>(createObject("Name").addComponent<Text>());
        displayer->yearText = Ref<Text>(createObject("Year").addComponent<Text>());
        displayer->placeText = Ref<Text>(createObject("Place").addComponent<Text>());
        displayer->informationText = Ref<Text>(createObject("Text").addComponent<Text>());
        toggle = &createObject("Toggle").addComponent<Toggle>();
        // Starts off, so a test can tell that the displayer switched it on.
        toggle->setIsOn(false);
        displayer->toggle = Ref<Toggle>(toggle);
        // The three empty fields leave the entries without a target or textures. A test that needs
        // them sets them itself.
        for (auto name : {"A", "B", "C"})
            displayer->informations.push_back({name,
                                               std::string("year ") + name,
                                               std::string("place ") + name,
                                               {},
                                               {},
                                               {},
                                               std::string("text ") + name});
        // The first frame runs here and its messages are dropped, so the tests see only the log
        // lines they cause.
        step();
        clearLog();
    }
    // The animator's flag stands for the panel being in or out. It changes at once, whatever the
    // animation still has to do.
    bool shown() const { return animator->GetBool("Show"); }
    const std::string& title() const { return displayer->nameText->text; }
    // Seconds of scaled time in frames of 0.05 s.
    void wait(double seconds) { advance(seconds, 0.05f); }

    SceneObject* panelObject = nullptr;
    Animator* animator = nullptr;
    InformationDisplayer* displayer = nullptr;
    Toggle* toggle = nullptr;
};

TEST_F(InformationDisplayerTest, StartsHiddenAndTheToggleRefusesBeforeAnyEntry) {
    EXPECT_FALSE(shown());
    // Without an argument the call flips the panel. With no entry chosen yet it only logs and
    // leaves the panel hidden.
    displayer->ShowInformations();
    EXPECT_EQ(logTexts(), std::vector<std::string>{
                              "NO INFORMATION (we can show that in a text present on screen"});
    EXPECT_FALSE(shown());
}

TEST_F(InformationDisplayerTest, ShowAndSetFillsAtOnceAndTheSameNameChangesNothing) {
    displayer->ShowAndSetInformations(std::string("A"));
    EXPECT_TRUE(shown());
    EXPECT_EQ(title(), "A");
    EXPECT_EQ(displayer->yearText->text, "year A");
    EXPECT_EQ(displayer->placeText->text, "place A");
    EXPECT_EQ(displayer->informationText->text, "text A");
    EXPECT_EQ(displayer->selectedInformation(), "A");
    // With false the call hides the panel but keeps A as the current entry, which the next request
    // depends on.
    displayer->ShowInformations(false);
    displayer->ShowAndSetInformations(std::string("A"));
    EXPECT_FALSE(shown()) << "the current entry keeps the panel as it is";
    displayer->ShowInformations();
    EXPECT_TRUE(shown()) << "the toggle brings back the same content";
    EXPECT_EQ(title(), "A");
}

TEST_F(InformationDisplayerTest, ChangeWhileShowingGoesOutWaitsAndComesBack) {
    displayer->ShowAndSetInformations(std::string("A"));
    std::string seenByToggle;
    // The name is copied at the moment the toggle fires, which shows whether the content had
    // changed by then.
    toggle->onValueChanged.addListener([&](bool) { seenByToggle = displayer->selectedInfo.name; });
    clearLog();
    displayer->ShowAndSetInformations(std::string("B"));
    EXPECT_EQ(logTexts(), std::vector<std::string>{"SHOULD HIDE AND SET"});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(seenByToggle, "A") << "the toggle fires before the content changes";
    EXPECT_FALSE(shown());
    EXPECT_EQ(title(), "A");
    // 0.35 s is seven frames and 0.45 s is nine, so the change must fall between them. Changing
    // the pause in the displayer means changing these waits too.
    wait(0.35);
    EXPECT_FALSE(shown());
    EXPECT_EQ(title(), "A");
    wait(0.1);
    EXPECT_TRUE(shown());
    EXPECT_EQ(title(), "B");
}

TEST_F(InformationDisplayerTest, OverlappingChangesLeaveTheRoutinesEntryShown) {
    displayer->ShowAndSetInformations(std::string("A"));
    displayer->ShowAndSetInformations(std::string("B"));
    wait(0.1);
    displayer->ShowAndSetInformations(std::string("C")); // the panel is out: at once
    EXPECT_TRUE(shown());
    EXPECT_EQ(title(), "C");
    // B was asked for at 0 s and C at 0.1 s. At 0.5 s in all, B's routine has passed its pause and
    // writes over C.
    wait(0.4);
    EXPECT_TRUE(shown());
    EXPECT_EQ(title(), "B") << "the routine is not cancelled";
}

TEST_F(InformationDisplayerTest, TwoHideAndSetsCloseTogetherEndOnTheLaterOne) {
    displayer->HideAndSetInformations("A");
    wait(0.2);
    displayer->HideAndSetInformations("B");
    // At 0.45 s the first routine has filled in A, while the second, begun at 0.2 s, is still
    // waiting. At 0.7 s it has finished as well and B stays.
    wait(0.25);
    EXPECT_EQ(title(), "A");
    wait(0.25);
    EXPECT_EQ(title(), "B");
    EXPECT_TRUE(shown());
}

TEST_F(InformationDisplayerTest, ZeroTimeScaleKeepsThePanelOut) {
    displayer->ShowAndSetInformations(std::string("A"));
    // The pause counts scaled time, so at scale 0 it does not end however many frames run. The
    // panel was already sent out, and the old title remains.
    world->setTimeScale(0);
    displayer->ShowAndSetInformations(std::string("B"));
    wait(2);
    EXPECT_FALSE(shown());
    EXPECT_EQ(title(), "A");
}

TEST_F(InformationDisplayerTest, DeactivatedPanelEndsTheRoutineWithoutFilling) {
    displayer->ShowAndSetInformations(std::string("A"));
    displayer->ShowAndSetInformations(std::string("B"));
    // Deactivating the panel's object ends the waiting routine, and activating it again does not
    // resume it. The panel had gone out before the pause, so it stays hidden with the old entry.
    panelObject->setActive(false);
    wait(0.5);
    panelObject->setActive(true);
    wait(0.5);
    EXPECT_EQ(title(), "A");
    EXPECT_FALSE(shown());
}

TEST_F(InformationDisplayerTest, IfDisplayingDoesNothingWhileHidden) {
    displayer->ShowAndSetInformationsIfDisplaying("B");
    auto& go = createObject("C");
    displayer->ShowAndSetInformationsIfDisplaing(Ref<SceneObject>(go));
    EXPECT_TRUE(logTexts().empty());
    // The refused requests must not even choose an entry, or a later toggle would show one that
    // was never displayed.
    EXPECT_FALSE(displayer->hasDisplayed());
    displayer->ShowAndSetInformations(std::string("A"));
    displayer->ShowAndSetInformationsIfDisplaing(Ref<SceneObject>(go));
    // The panel is showing by now, so C takes the delayed way, and 0.45 s covers its pause.
    wait(0.45);
    EXPECT_EQ(title(), "C") << "the scene object's name is the key";
}

TEST_F(InformationDisplayerTest, HideIfSelectedActsOnlyOnTheCurrentName) {
    displayer->ShowAndSetInformations(std::string("A"));
    displayer->HideIfSelected("B");
    EXPECT_TRUE(shown());
    displayer->HideIfSelected("A");
    EXPECT_FALSE(shown());
}

TEST_F(InformationDisplayerTest, UnknownNameChangesNothingAndFirstEntryWins) {
    // A second A is added at the end of the list. The search stops at the first match, so the year
    // stays "year A".
    displayer->informations.push_back({"A", "other year", "", {}, {}, {}, ""});
    displayer->ShowAndSetInformations(std::string("A"));
    EXPECT_EQ(displayer->yearText->text, "year A");
    // Hidden first, so the request for Z is looked up during the call, where guarded can catch the
    // error, and not later in the routine.
    displayer->ShowInformations(false);
    clearLog();
    guarded("InformationDisplayer.ShowAndSetInformations",
            [&] { displayer->ShowAndSetInformations(std::string("Z")); });
    EXPECT_EQ(logTexts(), std::vector<std::string>{
                              "NullReferenceError in InformationDisplayer.ShowAndSetInformations: "
                              "InformationDisplayer: the information \"Z\" is empty or destroyed"});
    EXPECT_FALSE(shown());
    EXPECT_EQ(title(), "A");
    // The lookup fails before anything is written, so the selection, title and panel all stay with
    // A.
    EXPECT_EQ(displayer->selectedInformation(), "A");
}

TEST_F(InformationDisplayerTest, SetTextureChangesTheTargetsOwnMaterialOnly) {
    auto shared = std::make_shared<Material>();
    auto& target = createObject("A-target");
    target.addComponent<MeshRenderer>().setSharedMaterial(shared);
    auto& other = createObject("Other");
    // Both renderers share one material, so a write to the shared one would also change the other
    // object.
    other.addComponent<MeshRenderer>().setSharedMaterial(shared);
    auto wire = std::make_shared<Texture>(1, 1), plain = std::make_shared<Texture>(1, 1);
    displayer->informations[0].target = Ref<SceneObject>(target);
    displayer->informations[0].wireFrameTexture = wire;
    displayer->informations[0].defaultTexture = plain;
    // Chooses the entry whose target and textures SetTexture works on.
    displayer->SetInformations("A");
    displayer->SetTexture(false);
    auto* renderer = target.getComponent<MeshRenderer>();
    // False picks the wire-frame texture and true the default one.
    EXPECT_EQ(renderer->materials()[0]->texture("_MainTex"), wire);
    displayer->SetTexture(true);
    EXPECT_EQ(renderer->materials()[0]->texture("_MainTex"), plain);
    // The shared material never received a texture, so the writes went to the target's own copy.
    EXPECT_EQ(shared->texture("_MainTex"), nullptr);

    displayer->SetInformations("B"); // no target
    clearLog();
    guarded("InformationDisplayer.SetTexture", [&] { displayer->SetTexture(true); });
    EXPECT_EQ(logTexts(LogLevel::Error).size(), 1u);
}

} // namespace
} // namespace refit
