#include "explode/SelectableIfCloserToCameraCenter.h"

#include "explode/RegisterExplode.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace refit {
namespace {

using Journal = std::vector<std::string>;

// A viewer at the origin looking along +z and candidates placed by their angle off that
// direction; the journal records both signals with the selectables' switches at that moment.
class SelectableIfCloserToCameraCenterTest : public test::WorldTest {
protected:
    SelectableIfCloserToCameraCenterTest() {
        registerExplode(TypeRegistry::instance());
        viewer = &createObject("Camera");
        chooser = &viewer->addComponent<SelectableIfCloserToCameraCenter>();
        chooser->onNewSelection.addListener(
            [this](Ref<SceneObject> o) { journal.push_back("new " + o->name() + switches()); });
        chooser->onDeselection.addListener(
            [this](Ref<SceneObject> o) { journal.push_back("old " + o->name() + switches()); });
    }

    // A candidate `degrees` to the right of the view, `distance` away.
    TouchSelectable& candidate(const std::string& name, float degrees, float distance = 2) {
        auto& o = createObject(name);
        const float a = glm::radians(degrees);
        o.setPosition(Vec3(std::sin(a), 0, std::cos(a)) * distance);
        auto& s = o.addComponent<TouchSelectable>();
        chooser->selectables.emplace_back(s);
        return s;
    }

    // The enabled switches in array order: " 10" for the first on, the second off.
    std::string switches() const {
        std::string s = " ";
        for (auto& r : chooser->selectables)
            s += !r ? '?' : r->enabled() ? '1' : '0';
        return s;
    }

    Journal takeJournal() {
        Journal j;
        j.swap(journal);
        return j;
    }

    SceneObject* viewer = nullptr;
    SelectableIfCloserToCameraCenter* chooser = nullptr;
    Journal journal;
};

TEST_F(SelectableIfCloserToCameraCenterTest, TheNewChoiceIsAnnouncedBeforeTheOldIsWithdrawn) {
    candidate("Near", 10);
    candidate("Far", 30, 5);
    step();
    EXPECT_EQ(chooser->selectedIndex, 0);
    EXPECT_EQ(takeJournal(), (Journal{"new Near 11"}));
    stepFrames(3);
    EXPECT_EQ(takeJournal(), Journal{});

    // Turned 25 degrees to the right: Far is 5 degrees off, Near 15.
    viewer->setRotation(glm::angleAxis(glm::radians(25.0f), Vec3(0, 1, 0)));
    step();
    EXPECT_EQ(chooser->selectedIndex, 1);
    EXPECT_EQ(takeJournal(), (Journal{"new Far 11", "old Near 11"}));
    stepFrames(3);
    EXPECT_EQ(takeJournal(), Journal{});
}

TEST_F(SelectableIfCloserToCameraCenterTest, OfEqualAnglesTheLaterEntryWins) {
    candidate("Left", -20);
    candidate("Right", 20);
    candidate("Aside", 90);
    step();
    EXPECT_EQ(chooser->selectedIndex, 1);
    EXPECT_EQ(takeJournal(), (Journal{"new Right 111"}));
}

TEST_F(SelectableIfCloserToCameraCenterTest, InactiveEntriesAreNeverChosenAndNoneLeavesTheChoice) {
    auto& centre = candidate("Centre", 0);
    auto& side = candidate("Side", 60);
    centre.sceneObject().setActive(false);
    step();
    EXPECT_EQ(chooser->selectedIndex, 1);
    EXPECT_EQ(takeJournal(), (Journal{"new Side 11"}));

    chooser->notSelectableIfNotOnCenter = true;
    side.sceneObject().setActive(false);
    stepFrames(2);
    // Nothing to choose: the choice stays and no switch is touched.
    EXPECT_EQ(chooser->selectedIndex, 1);
    EXPECT_EQ(switches(), " 11");
    EXPECT_EQ(takeJournal(), Journal{});

    // An inactive parent does not count: only the entry's own flag does.
    auto& parent = createObject("Closed Drawer");
    parent.setActive(false);
    centre.sceneObject().setParent(&parent);
    centre.sceneObject().setActive(true);
    step();
    EXPECT_EQ(chooser->selectedIndex, 0);
    // The entry after the chosen one is switched off after the signals.
    EXPECT_EQ(takeJournal(), (Journal{"new Centre 11", "old Side 11"}));
    EXPECT_EQ(switches(), " 10");
}

TEST_F(SelectableIfCloserToCameraCenterTest, OnlyTheChosenEntryStaysSelectableWhenAsked) {
    chooser->notSelectableIfNotOnCenter = true;
    candidate("A", 40);
    candidate("B", 5);
    auto& c = candidate("C", 50);
    step();
    // Entries before the chosen one are switched before the signal, those after it afterwards.
    EXPECT_EQ(takeJournal(), (Journal{"new B 011"}));
    EXPECT_EQ(switches(), " 010");
    // Switched on again by someone else: the next frame puts it back, though the choice stayed.
    c.setEnabled(true);
    step();
    EXPECT_EQ(switches(), " 010");
    EXPECT_EQ(takeJournal(), Journal{});

    viewer->setRotation(glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)));
    step();
    EXPECT_EQ(takeJournal(), (Journal{"new C 001", "old B 001"}));
}

TEST_F(SelectableIfCloserToCameraCenterTest, AnEmptyEntryIsSkippedWithOneWarning) {
    candidate("A", 30);
    chooser->selectables.emplace_back();
    candidate("B", 20);
    stepFrames(3);
    EXPECT_EQ(chooser->selectedIndex, 2);
    EXPECT_EQ(takeJournal(), (Journal{"new B 1?1"}));
    EXPECT_EQ(logTexts(LogLevel::Warning),
              (std::vector<std::string>{"SelectableIfCloserToCameraCenter on \"Camera\": entry 1 "
                                        "of selectables is empty"}));
}

} // namespace
} // namespace refit
