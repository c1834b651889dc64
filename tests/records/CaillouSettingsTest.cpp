/*
 * Checks the piece record: its defaults, its round trip through JSON, taking a pose from a scene
 * object, and the contents of the 103 shipped records. The type has to be registered before a
 * record can be serialised or loaded, so the fixture does that ahead of each test.
 */
#include "records/CaillouSettings.h"
#include "records/RegisterRecords.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>

namespace refit {
namespace {

class CaillouSettingsTest : public test::WorldTest {
protected:
    // The registry is one shared instance and a fixture is built for each test, so registration is
    // repeated within a process.
    CaillouSettingsTest() { registerRecords(TypeRegistry::instance()); }
};

TEST_F(CaillouSettingsTest, NewRecordHasTheDocumentedDefaults) {
    CaillouSettings r;
    EXPECT_TRUE(r.Name.empty());
    // An all-zero quaternion is not a rotation (the identity has w = 1), so it can stand for a
    // rotation nobody has authored.
    EXPECT_EQ(r.localhitArrowRotation.w, 0);
    EXPECT_EQ(r.localhitArrowRotation.x, 0);
    EXPECT_FLOAT_EQ(r.videoEndTime, 1);
    EXPECT_EQ(r.videoIndex, 0);
    EXPECT_FALSE(r.isImportant);
}

TEST_F(CaillouSettingsTest, UnauthoredRotationSurvivesSaveAndLoad) {
    auto r = std::make_shared<CaillouSettings>();
    // A record made directly, not loaded, is given its type info by hand before it is turned into
    // JSON.
    r->setTypeInfo(&TypeRegistry::instance().get<CaillouSettings>());
    auto json = settingsToJson(*r);
    CaillouSettings back;
    back.setTypeInfo(r->typeInfo());
    settingsFromJson(back, json, nullptr, "r.json");
    // Normalising a zero quaternion would divide by its zero length, so the reader has to pass it
    // through unchanged.
    EXPECT_EQ(back.localhitArrowRotation, Quat(0, 0, 0, 0));

    // A unit rotation reads back bit for bit; a rotation that is not unit is normalised.
    json["localhitArrowRotation"] = {0.0, 0.0, 0.38268343, 0.9238795};
    settingsFromJson(back, json, nullptr, "r.json");
    EXPECT_EQ(settingsToJson(back)["localhitArrowRotation"], json["localhitArrowRotation"]);
    // JSON lists x, y, z, w while Quat takes w first: {0, 0, 0, 2} has length 2 and becomes
    // Quat(1, 0, 0, 0).
    json["localhitArrowRotation"] = {0, 0, 0, 2};
    settingsFromJson(back, json, nullptr, "r.json");
    EXPECT_EQ(back.localhitArrowRotation, Quat(1, 0, 0, 0));
}

TEST_F(CaillouSettingsTest, SetHitTakesTheWorldPose) {
    auto& parent = createObject("Parent");
    parent.setLocalPosition({1, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    auto& child = createObject("Child", &parent);
    child.setLocalPosition({0, 0, 1});
    CaillouSettings r;
    r.SetHit(Ref<SceneObject>(child));
    // The child's +z turned 90 degrees about y is +x, added to the parent's (1, 0, 0).
    EXPECT_NEAR(r.localhitArrowPosition.x, 2, 1e-5);
    EXPECT_NEAR(r.localhitArrowPosition.z, 0, 1e-5);
    // q and -q are the same rotation, hence the absolute value of the dot product.
    EXPECT_NEAR(std::fabs(glm::dot(r.localhitArrowRotation, child.rotation())), 1, 1e-5);

    // A marker value: the empty reference must be refused before anything is written.
    r.localhitArrowPosition = {7, 7, 7};
    EXPECT_THROW(r.SetHit(Ref<SceneObject>()), EngineError);
    EXPECT_EQ(r.localhitArrowPosition, Vec3(7, 7, 7));
}

TEST_F(CaillouSettingsTest, ShippedRecordsAreCompleteAndInSplitOrder) {
    AssetStore& assets = world->assets();
    std::set<std::string> names;
    int important = 0;
    for (int i = 0; i < 103; ++i) {
        auto r = assets.load<CaillouSettings>(fmt::format("records/piece_{:03d}.json", i));
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->Name.size(), 3u) << i;
        EXPECT_TRUE(names.insert(r->Name).second) << "duplicate name " << r->Name;
        EXPECT_FALSE(r->labelText.empty()) << i;
        EXPECT_GT(r->detailText.size(), 100u) << i;
        // A length of 1 also rules out the all-zero default.
        EXPECT_NEAR(glm::length(r->localhitArrowRotation), 1, 1e-4) << "an authored rotation " << i;
        EXPECT_GE(r->videoStartTime, 0) << i;
        EXPECT_LE(r->videoStartTime, 179) << i;
        EXPECT_GT(r->videoEndTime, r->videoStartTime) << i;
        // Records 0 to 51 belong to clip 0, 52 to 85 to clip 1 and 86 to 102 to clip 2.
        int clip = i < 52 ? 0 : i < 86 ? 1 : 2;
        EXPECT_EQ(r->videoIndex, clip) << i;
        important += r->isImportant;
    }
    EXPECT_GE(important, 3);
    EXPECT_LE(important, 10);
}

} // namespace
} // namespace refit
