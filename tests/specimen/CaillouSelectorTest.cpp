/*
 * Checks how the piece currently out in the exploded view becomes the selection. Spliter steps
 * decide the index, and Select logs it, hands the record at that index to the information manager,
 * moves the hit marker to the record's pose and then sets hasSelected. While that latch is set,
 * further Select calls only log, and Unselect releases it. A parameterised suite breaks one link
 * of this chain at a time and checks that the latch stays free.
 */
#include "specimen/RegisterSpecimen.h"
#include "specimen/CaillouSelector.h"
#include "specimen/HitArrowBehaviour.h"

#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// Three pieces under an exploded view, a record per piece, an information manager whose
// Setup calls show in its name text, and a hit marker under the specimen.
class CaillouSelectorTest : public test::WorldTest {
protected:
    CaillouSelectorTest() {
        registerSpecimen(TypeRegistry::instance());
        specimen = &createObject("Specimen");
        spliter = &specimen->addComponent<Spliter>();
        // Has to be off before the first step, so that no piece is out until a test calls
        // SplitNext and the index starts at -1.
        spliter->doInitialSplitAnimation = false;
        for (int i = 0; i < 3; ++i)
            createObject("Piece_00" + std::to_string(i), specimen)
                .addComponent<MeshRenderer>()
                .setSharedMaterial(std::make_shared<Material>());
        selector = &specimen->addComponent<CaillouSelector>();
        // Record i belongs to piece i. Its name and its marker x both carry i, so a test can tell
        // from the shown text and from the marker which record was used.
        for (int i = 0; i < 3; ++i) {
            auto r = std::make_shared<CaillouSettings>();
            r->Name = "R" + std::to_string(i);
            r->localhitArrowPosition = {float(i), 0, 0};
            r->localhitArrowRotation = Quat(1, 0, 0, 0);
            selector->caillouSettings.push_back(r);
        }
        auto& info = createObject("Info");
        manager = &info.addComponent<InformationManager>();
        manager->selectedCaillouName = Ref<Text>(createObject("Name").addComponent<Text>());
        manager->informationDetailsText = Ref<Text>(createObject("Detail").addComponent<Text>());
        manager->detailTextScrollBar =
            Ref<Scrollbar>(createObject("Bar").addComponent<Scrollbar>());
        manager->videoPlayButton = Ref<Button>(createObject("Video").addComponent<Button>());
        selector->informationManager = Ref<InformationManager>(manager);
        marker = &createObject("Marker", specimen);
        marker->addComponent<HitArrowBehaviour>();
        // Lets the components start before a test acts. The log is cleared afterwards so that
        // tests compare only their own messages.
        step();
        clearLog();
    }
    std::vector<std::string> info() const { return logTexts(LogLevel::Info); }
    const std::string& shownName() const { return manager->selectedCaillouName->text; }

    SceneObject* specimen = nullptr;
    Spliter* spliter = nullptr;
    CaillouSelector* selector = nullptr;
    InformationManager* manager = nullptr;
    SceneObject* marker = nullptr;
};

TEST_F(CaillouSelectorTest, SelectorBringsItsExplodedView) {
    auto& o = createObject("Alone");
    o.addComponent<CaillouSelector>();
    EXPECT_NE(o.getComponent<Spliter>(), nullptr);
}

// The index is logged before it is checked, so -1 appears in the log although no record is read
// and nothing is latched.
TEST_F(CaillouSelectorTest, SelectBeforeAnyPieceIsOutOnlyLogs) {
    selector->Select();
    EXPECT_EQ(info(), std::vector<std::string>{"SELECTED INDEX IS -1"});
    EXPECT_FALSE(selector->hasSelected);
    EXPECT_TRUE(shownName().empty());
}

TEST_F(CaillouSelectorTest, SelectHandsTheRecordOnMovesTheMarkerAndLatches) {
    // Each SplitNext moves the index on by one, from -1: two calls give 1, hence record R1 and
    // marker position (1, 0, 0).
    spliter->SplitNext();
    spliter->SplitNext();
    clearLog();
    selector->Select();
    EXPECT_EQ(info(),
              (std::vector<std::string>{"SELECTED INDEX IS 1", "SETUP DONE FOR R1", "TODO"}));
    EXPECT_TRUE(selector->hasSelected);
    EXPECT_EQ(shownName(), "R1");
    EXPECT_EQ(marker->localPosition(), Vec3(1, 0, 0));
    EXPECT_FALSE(marker->activeSelf()) << "Select moves the marker, it does not show it";

    // Held: a later step and Select only log; nothing follows the exploded view.
    spliter->SplitNext();
    clearLog();
    selector->Select();
    EXPECT_EQ(info(), std::vector<std::string>{"SELECTED INDEX IS 2"});
    EXPECT_EQ(shownName(), "R1");
    EXPECT_EQ(marker->localPosition(), Vec3(1, 0, 0));
}

TEST_F(CaillouSelectorTest, UnselectReleasesAndSelectHandsTheRecordAgain) {
    spliter->SplitNext();
    selector->Select();
    // Puts marker and specimen into the opposite of the state Unselect must leave, so that both of
    // its effects show: the specimen active again and the marker hidden.
    HitArrowBehaviour::Show();
    specimen->setActive(false);
    selector->Unselect();
    EXPECT_FALSE(selector->hasSelected);
    EXPECT_TRUE(specimen->activeSelf());
    EXPECT_FALSE(marker->activeSelf());
    clearLog();
    // The exploded view has not moved, so the index is still 0. Getting the setup messages again
    // proves that the latch was really released, since a held one would log the index alone.
    selector->Select();
    EXPECT_EQ(info(),
              (std::vector<std::string>{"SELECTED INDEX IS 0", "SETUP DONE FOR R0", "TODO"}));
}

TEST_F(CaillouSelectorTest, UnselectWithoutSelectionDoesNothing) {
    // An inactive specimen reveals an Unselect that acts without a selection, because it would
    // switch the specimen back on.
    specimen->setActive(false);
    selector->Unselect();
    EXPECT_FALSE(specimen->activeSelf());
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(CaillouSelectorTest, UnauthoredRotationIsAppliedAsItStands) {
    selector->caillouSettings[0]->localhitArrowRotation = Quat(0, 0, 0, 0);
    // Starts the marker away from the identity, so that the final check cannot pass merely because
    // the rotation was never written.
    marker->setLocalEulerAngles({0, 45, 0});
    spliter->SplitNext();
    selector->Select();
    EXPECT_TRUE(selector->hasSelected);
    // The transform keeps rotations unit: the all-zero value arrives as the identity, never NaN.
    EXPECT_EQ(marker->localRotation(), Quat(1, 0, 0, 0));
}

// One broken link in the selection chain. The name also becomes the test's suffix, so it may hold
// only letters, digits and underscores. setupReached tells whether the record had already reached
// the information manager when the error was raised.
struct SelectFailure {
    const char* name;
    void (*arrange)(CaillouSelector&, SceneObject& marker);
    const char* error;
    bool setupReached;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectFailure. Without it, a failing case prints the raw bytes of the struct.
void PrintTo(const SelectFailure& f, std::ostream* os) {
    *os << f.name;
}

class CaillouSelectorFailureTest : public CaillouSelectorTest,
                                   public ::testing::WithParamInterface<SelectFailure> {};

TEST_P(CaillouSelectorFailureTest, LeavesTheLatchFree) {
    const SelectFailure& c = GetParam();
    // Breaks the set-up first, then steps once so that a destroyed marker is gone before Select
    // runs. The two splits bring the index to 1, the record that the cases damage or cut off.
    c.arrange(*selector, *marker);
    step();
    spliter->SplitNext();
    spliter->SplitNext();
    clearLog();
    guarded("CaillouSelector.Select", [&] { selector->Select(); });
    EXPECT_FALSE(selector->hasSelected);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
    // R1 shows in the name text only if Setup ran. In the NoMarker case it did and the latch is
    // still free, so the latch must be set after the marker has been moved.
    EXPECT_EQ(shownName() == "R1", c.setupReached);
}

// The expected errors also fix the order of work in Select: index and record are checked before
// the handover, and the marker is needed only after it. Moving the marker step ahead of the
// handover would turn setupReached false for NoMarker.
INSTANTIATE_TEST_SUITE_P(
    Select, CaillouSelectorFailureTest,
    ::testing::Values(
        SelectFailure{"ShortRecordArray",
                      [](CaillouSelector& s, SceneObject&) { s.caillouSettings.resize(1); },
                      "IndexOutOfRangeError in CaillouSelector.Select: index 1 is outside "
                      "CaillouSelector.caillouSettings of size 1",
                      false},
        SelectFailure{"EmptyRecord",
                      [](CaillouSelector& s, SceneObject&) { s.caillouSettings[1] = nullptr; },
                      "NullReferenceError in CaillouSelector.Select: CaillouSettings is empty or "
                      "destroyed",
                      false},
        SelectFailure{"NoMarker", [](CaillouSelector&, SceneObject& m) { m.destroy(); },
                      "NullReferenceError in CaillouSelector.Select: reference to SceneObject is "
                      "empty or destroyed",
                      true},
        SelectFailure{"NoInformationManager",
                      [](CaillouSelector& s, SceneObject&) { s.informationManager.reset(); },
                      "NullReferenceError in CaillouSelector.Select: reference to "
                      "InformationManager is empty or destroyed",
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace refit
