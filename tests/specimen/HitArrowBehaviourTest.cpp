/*
 * Checks the marker that static calls reach through one shared holder. The first marker to start
 * becomes the holder, and Show and SetPosition act on it whichever object they are called through.
 * Destroying a marker empties the holder, after which the calls fail until another marker starts.
 */
#include "specimen/HitArrowBehaviour.h"
#include "specimen/RegisterSpecimen.h"

#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

class HitArrowTest : public test::WorldTest {
protected:
    HitArrowTest() { registerSpecimen(TypeRegistry::instance()); }
    HitArrowBehaviour& marker(const std::string& name, bool hideOnStart) {
        auto& h = createObject(name).addComponent<HitArrowBehaviour>();
        // Set before the first step, because the marker applies it when it starts.
        h.hideOnStart = hideOnStart;
        return h;
    }
};

TEST_F(HitArrowTest, FirstMarkerIsTheHolderAndStartsAsItsSettingSays) {
    auto& a = marker("A", true);
    step();
    EXPECT_EQ(HitArrowBehaviour::holderObject(), &a.sceneObject());
    EXPECT_FALSE(a.sceneObject().activeSelf());
    HitArrowBehaviour::Show();
    EXPECT_TRUE(a.sceneObject().activeSelf());
    HitArrowBehaviour::SetPosition({1, 2, 3}, Quat(0, 0, 0, 1));
    EXPECT_EQ(a.sceneObject().localPosition(), Vec3(1, 2, 3));
    EXPECT_TRUE(a.sceneObject().activeSelf()) << "SetPosition leaves visibility alone";
    a.Show(false);
    EXPECT_FALSE(a.sceneObject().activeSelf());
}

TEST_F(HitArrowTest, SecondMarkerLogsOnceAndActsOnTheFirst) {
    auto& a = marker("A", true);
    step();
    auto& b = marker("B", false);
    // Several frames show that the error comes once, from B's start, and is not repeated per
    // frame.
    stepFrames(3);
    EXPECT_EQ(logTexts(LogLevel::Error),
              std::vector<std::string>{
                  "There is Already an instance of Hit Arrow this should not happened."});
    EXPECT_EQ(HitArrowBehaviour::holderObject(), &a.sceneObject());
    EXPECT_TRUE(a.sceneObject().activeSelf()) << "B's hideOnStart false showed A";
    // Called through B but applied to the holder, so A disappears and B stays active.
    b.Show(false);
    EXPECT_FALSE(a.sceneObject().activeSelf());
    EXPECT_TRUE(b.sceneObject().activeSelf());

    // Destroying any marker empties the holder; the first no longer answers.
    b.sceneObject().destroy();
    step();
    EXPECT_EQ(HitArrowBehaviour::holderObject(), nullptr);
    // Drops the duplicate-instance error, so the count of two below covers exactly the two failing
    // calls.
    clearLog();
    guarded("HitArrowBehaviour.Show", [] { HitArrowBehaviour::Show(); });
    guarded("HitArrowBehaviour.SetPosition", [] {
        HitArrowBehaviour::SetPosition({5, 5, 5}, Quat(1, 0, 0, 0));
    });
    EXPECT_EQ(logTexts(LogLevel::Error).size(), 2u);
    EXPECT_FALSE(a.sceneObject().activeSelf());
    EXPECT_NE(a.sceneObject().localPosition(), Vec3(5, 5, 5));
}

TEST_F(HitArrowTest, MarkerOfTheNextSceneTakesOverAfterItsSceneWent) {
    {
        auto& first = world->createScene("First");
        first.createObject("Marker").addComponent<HitArrowBehaviour>();
        step();
        ASSERT_NE(HitArrowBehaviour::holderObject(), nullptr);
    }
    auto& next = world->createScene("Next");
    world->destroy(*world->findObject("Marker"));
    // Completes the destruction, so the holder is empty when Marker2 starts. Otherwise Marker2
    // would count as a second instance and log the error ruled out below.
    step();
    auto& m = next.createObject("Marker2").addComponent<HitArrowBehaviour>();
    step();
    EXPECT_EQ(HitArrowBehaviour::holderObject(), &m.sceneObject());
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace
} // namespace refit
