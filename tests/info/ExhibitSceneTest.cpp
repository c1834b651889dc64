/*
 * Plays one whole visit through the exhibit scene, with buttons and tracking status as input.
 * Finding the target opens the slide mode, selecting a piece fills the information panel from its
 * record, and the video, back, carousel and catalogue steps follow. Each step starts from the
 * state the one before it left, so their order cannot be changed freely. Frames run between steps
 * to let animations and routines settle.
 */
#include "RegisterAll.h"
#include "explode/Spliter.h"
#include "piecelist/CellManager.h"
#include "info/InformationDisplayer.h"
#include "info/InformationManager.h"
#include "info/TriggerEventWhenClickOutsideUI.h"
#include "info/UIManager.h"
#include "platform/ar/Tracking.h"
#include "platform/assets/AssetStore.h"
#include "specimen/CaillouSelector.h"
#include "specimen/HitArrowBehaviour.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// The exhibit scene as shipped: a visit from the first sight of the target to the catalogue.
class ExhibitSceneTest : public test::WorldTest {
protected:
    // Types are registered before the scene that uses them is loaded, and the step gives the
    // loaded components their first frame.
    ExhibitSceneTest() {
        registerAll(TypeRegistry::instance());
        world->loadScene("scenes/exhibit.json");
        step();
    }
    // Throws on a missing object or component, so a wrong path ends the test with that path in the
    // message. ASSERT macros cannot do this here, since they need a function that returns void.
    template <class T>
    T& at(const char* path) {
        SceneObject* o = world->findObject(path);
        if (!o)
            throw std::runtime_error(std::string("no object ") + path);
        T* c = o->getComponent<T>();
        if (!c)
            throw std::runtime_error(std::string("no component on ") + path);
        return *c;
    }
    SceneObject& object(const char* path) { return *world->findObject(path); }
    void click(const char* path) { at<Button>(path).Click(); }
    std::vector<std::string> errors() const { return logTexts(LogLevel::Error); }
};

TEST_F(ExhibitSceneTest, VisitSelectsReadsPlaysSwitchesAndBrowses) {
    auto& modes = at<UIManager>("UI");
    EXPECT_EQ(modes.uIMode, UIMode::Hide);
    at<TrackedTarget>("Image Target").setStatus(TrackingStatus::Tracked);
    stepFrames(30);
    EXPECT_EQ(modes.uIMode, UIMode::Slide);

    auto& spliter = at<Spliter>("Image Target/Specimen Root/Specimen");
    ASSERT_EQ(spliter.NumberOfSplittableChild(), 103);
    // Two splits leave index 1 as the last piece out, which is why piece_001 is the record
    // expected after the selection.
    spliter.SplitNext();
    spliter.SplitNext();
    stepFrames(30);
    click("UI/SliderPanel/Select Button");
    stepFrames(30);
    // The expected texts, position and clip come from the record itself, so edits to its content
    // do not break the test.
    auto record = world->assets().load<CaillouSettings>("records/piece_001.json");
    auto& manager = at<InformationManager>("UI/Information");
    EXPECT_TRUE(at<CaillouSelector>("Image Target/Specimen Root/Specimen").hasSelected);
    EXPECT_EQ(manager.selectedCaillouName->text, record->Name);
    EXPECT_EQ(manager.informationDetailsText->text, record->detailText);
    EXPECT_TRUE(manager.isDetailTextShowing);
    EXPECT_EQ(modes.uIMode, UIMode::Detail);
    EXPECT_TRUE(at<Animator>("UI/Information").GetBool("Show"));
    auto& marker = object("Image Target/Specimen Root/Hit Marker Root/Hit Marker");
    EXPECT_TRUE(marker.activeSelf());
    EXPECT_EQ(marker.localPosition(), record->localhitArrowPosition);

    click("UI/Information/Buttons/Video Button");
    stepFrames(10);
    auto& player = at<VideoPlayer>("Video");
    // The index goes into the file name unpadded: 4 would give clips/clip4.mp4.
    EXPECT_EQ(player.url(), "clips/clip" + std::to_string(record->videoIndex) + ".mp4");
    EXPECT_TRUE(player.isPlaying());
    // The clip has already played for some frames, so its time is only near the start time.
    EXPECT_NEAR(player.time(), record->videoStartTime, 0.5);
    EXPECT_FALSE(at<Animator>("UI/Information").GetBool("Show"));

    click("UI/Back To Slide Zone");
    stepFrames(30);
    EXPECT_EQ(modes.uIMode, UIMode::Slide);
    EXPECT_FALSE(at<CaillouSelector>("Image Target/Specimen Root/Specimen").hasSelected);
    EXPECT_FALSE(marker.activeSelf());

    // A tap on the carousel's third row jumps the exploded view there.
    auto& list = at<CellManager>("UI/Piece List");
    ASSERT_EQ(list.items().size(), 103u);
    // Rows count from 0, so the third has DataIndex 2. Inactive cells are skipped because they may
    // still carry an index, and the cast gives null for an empty reference or another type.
    Cell* third = nullptr;
    for (auto& ref : list.cells())
        if (auto* c = dynamic_cast<Cell*>(ref.get());
            c && c->DataIndex == 2 && c->sceneObject().activeSelf())
            third = c;
    ASSERT_NE(third, nullptr);
    third->button->Click();
    stepFrames(60);
    // The view goes from index 1 to 2, and the list's selection must agree with it.
    EXPECT_EQ(spliter.LastSplittedIndex(), 2);
    EXPECT_EQ(list.context()->SelectedIndex, 2);

    // The menu is opened and given a frame before its entry is clicked.
    at<TriggerEventWhenClickOutsideUI>("UI/Menu").Show();
    step();
    click("UI/Menu/Specimen Entry");
    stepFrames(30);
    auto& catalogue = at<InformationDisplayer>("UI/Catalogue");
    EXPECT_TRUE(catalogue.IsDisplaying());
    EXPECT_EQ(catalogue.nameText->text, "Specimen");

    // The log is not cleared during the visit, so an error from any earlier step fails here.
    EXPECT_TRUE(errors().empty()) << testing::PrintToString(errors());
}

} // namespace
} // namespace refit
