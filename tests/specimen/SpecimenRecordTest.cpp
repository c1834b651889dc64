/*
 * Checks the per-piece record, the component that captures a marker's pose into a record, and the
 * hit arrow, whose calls act on one shared holder. The record tests cover defaults, JSON round
 * trips and captured poses, then load all the shipped records and check them as a set. The hit
 * arrow tests step the world between creating or destroying a marker and reading the holder.
 * Errors are mostly observed through the world's log, so the exact texts and their number matter.
 */
#include "specimen/CaillouSettings.h"
#include "specimen/HitArrowBehaviour.h"
#include "specimen/RegisterSpecimen.h"
#include "specimen/SetArrowPositionRecordAsset.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

namespace refit {
namespace {

// The constructor runs for each test on the same registry instance, so registerSpecimen() has to
// accept repeated calls.
class SpecimenTest : public test::WorldTest {
protected:
    SpecimenTest() { registerSpecimen(TypeRegistry::instance()); }
};

TEST_F(SpecimenTest, NewRecordHasTheDocumentedDefaults) {
    CaillouSettings r;
    EXPECT_TRUE(r.Name.empty());
    // All four components start at zero. That is not the identity, whose w is 1, and it sets an
    // unauthored rotation apart from an authored one.
    EXPECT_EQ(r.localhitArrowRotation.w, 0);
    EXPECT_EQ(r.localhitArrowRotation.x, 0);
    EXPECT_FLOAT_EQ(r.videoEndTime, 1);
    EXPECT_EQ(r.videoIndex, 0);
    EXPECT_FALSE(r.isImportant);
}

TEST_F(SpecimenTest, UnauthoredRotationSurvivesSaveAndLoad) {
    auto r = std::make_shared<CaillouSettings>();
    // Set by hand because the record is made directly here instead of being loaded through the
    // asset store.
    r->setTypeInfo(&TypeRegistry::instance().get<CaillouSettings>());
    auto json = settingsToJson(*r);
    CaillouSettings back;
    back.setTypeInfo(r->typeInfo());
    settingsFromJson(back, json, nullptr, "r.json");
    // A zero quaternion has no length to divide by, so reading must pass it through without
    // normalising it.
    EXPECT_EQ(back.localhitArrowRotation, Quat(0, 0, 0, 0));

    // A unit rotation reads back bit for bit; a rotation that is not unit is normalised.
    json["localhitArrowRotation"] = {0.0, 0.0, 0.38268343, 0.9238795};
    settingsFromJson(back, json, nullptr, "r.json");
    EXPECT_EQ(settingsToJson(back)["localhitArrowRotation"], json["localhitArrowRotation"]);
    // JSON lists x, y, z, w, while the Quat constructor takes w first. The stored w of 2 is scaled
    // to 1, which gives Quat(1, 0, 0, 0).
    json["localhitArrowRotation"] = {0, 0, 0, 2};
    settingsFromJson(back, json, nullptr, "r.json");
    EXPECT_EQ(back.localhitArrowRotation, Quat(1, 0, 0, 0));
}

TEST_F(SpecimenTest, SetHitTakesTheWorldPose) {
    auto& parent = createObject("Parent");
    parent.setLocalPosition({1, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    auto& child = createObject("Child", &parent);
    child.setLocalPosition({0, 0, 1});
    CaillouSettings r;
    r.SetHit(Ref<SceneObject>(child));
    // The parent's quarter turn about y carries the child's local (0, 0, 1) to (1, 0, 0). Adding
    // the parent's position (1, 0, 0) gives x = 2 and z = 0.
    EXPECT_NEAR(r.localhitArrowPosition.x, 2, 1e-5);
    EXPECT_NEAR(r.localhitArrowPosition.z, 0, 1e-5);
    // A quaternion and its negative describe the same rotation, so only the size of the dot
    // product is compared.
    EXPECT_NEAR(std::fabs(glm::dot(r.localhitArrowRotation, child.rotation())), 1, 1e-5);

    // Marker values that show whether the refused call wrote anything: an empty reference must
    // throw before the record is touched.
    r.localhitArrowPosition = {7, 7, 7};
    EXPECT_THROW(r.SetHit(Ref<SceneObject>()), EngineError);
    EXPECT_EQ(r.localhitArrowPosition, Vec3(7, 7, 7));
}

TEST_F(SpecimenTest, SetPositionStoresThePoseRelativeToTheParent) {
    auto& parent = createObject("Specimen");
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& marker = createObject("Marker", &parent);
    marker.setLocalPosition({0.1f, 0.2f, 0.3f});
    marker.setLocalEulerAngles({0, 0, 45});
    auto& capture = marker.addComponent<SetArrowPositionRecordAsset>();
    EXPECT_EQ(capture.comment, "DELETE THIS CLASS ONCE IT WAS ONCE EXECUTED");

    // Three calls, three outcomes: no record assigned, a record with an empty name, and a named
    // one. The second message therefore ends in a space.
    capture.SetPosition();
    capture.caillouSetting = std::make_shared<CaillouSettings>();
    capture.SetPosition();
    capture.caillouSetting->Name = "P07";
    capture.SetPosition();
    EXPECT_EQ(logTexts(),
              (std::vector<std::string>{"Assign a caillou Setting", "set the position : done for ",
                                        "set the position : done for P07"}));
    // The parent is turned and scaled by 2, so a world pose would differ from these local values.
    EXPECT_EQ(capture.caillouSetting->localhitArrowPosition, marker.localPosition());
    EXPECT_EQ(capture.caillouSetting->localhitArrowRotation, marker.localRotation());
}

TEST_F(SpecimenTest, ShippedRecordsAreCompleteAndInSplitOrder) {
    AssetStore& assets = world->assets();
    std::set<std::string> names;
    int important = 0;
    // The index is padded to three digits, from piece_000 to piece_102.
    for (int i = 0; i < 103; ++i) {
        auto r = assets.load<CaillouSettings>(fmt::format("records/piece_{:03d}.json", i));
        // Fatal, because the lines below dereference the record.
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->Name.size(), 3u) << i;
        EXPECT_TRUE(names.insert(r->Name).second) << "duplicate name " << r->Name;
        EXPECT_FALSE(r->labelText.empty()) << i;
        EXPECT_GT(r->detailText.size(), 100u) << i;
        EXPECT_NEAR(glm::length(r->localhitArrowRotation), 1, 1e-4) << "an authored rotation " << i;
        EXPECT_GE(r->videoStartTime, 0) << i;
        EXPECT_LE(r->videoStartTime, 179) << i;
        EXPECT_GT(r->videoEndTime, r->videoStartTime) << i;
        // Expected clip by position: pieces 0 to 51 use clip 0, 52 to 85 clip 1, and 86 to 102
        // clip 2.
        int clip = i < 52 ? 0 : i < 86 ? 1 : 2;
        EXPECT_EQ(r->videoIndex, clip) << i;
        important += r->isImportant;
    }
    EXPECT_GE(important, 3);
    EXPECT_LE(important, 10);
}

class HitArrowTest : public SpecimenTest {
protected:
    // The flag is set only after the component was added, so tests call this before the step() in
    // which it should take effect.
    HitArrowBehaviour& marker(const std::string& name, bool hideOnStart) {
        auto& h = createObject(name).addComponent<HitArrowBehaviour>();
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
    // Several frames are run to show that the error is logged once and not again in each frame.
    stepFrames(3);
    EXPECT_EQ(logTexts(LogLevel::Error),
              std::vector<std::string>{
                  "There is Already an instance of Hit Arrow this should not happened."});
    EXPECT_EQ(HitArrowBehaviour::holderObject(), &a.sceneObject());
    EXPECT_TRUE(a.sceneObject().activeSelf()) << "B's hideOnStart false showed A";
    // Called through B, yet it is the holder A that gets hidden; B stays active.
    b.Show(false);
    EXPECT_FALSE(a.sceneObject().activeSelf());
    EXPECT_TRUE(b.sceneObject().activeSelf());

    // Destroying any marker empties the holder; the first no longer answers.
    b.sceneObject().destroy();
    step();
    EXPECT_EQ(HitArrowBehaviour::holderObject(), nullptr);
    clearLog();
    // guarded() lets the test go on after a failing call. With no holder, each of the two calls
    // must log one error and leave A as it was.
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
    // The old marker is destroyed and the world stepped before the new one is made, so the holder
    // is free again. Otherwise the new marker would count as a second one and log an error.
    world->destroy(*world->findObject("Marker"));
    step();
    auto& m = next.createObject("Marker2").addComponent<HitArrowBehaviour>();
    step();
    EXPECT_EQ(HitArrowBehaviour::holderObject(), &m.sceneObject());
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace
} // namespace refit
