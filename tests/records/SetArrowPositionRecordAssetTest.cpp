/*
 * Checks that the capture component copies its own object's local pose into the assigned record,
 * and logs a message whether or not a record is assigned.
 */
#include "records/CaillouSettings.h"
#include "records/RegisterRecords.h"
#include "records/SetArrowPositionRecordAsset.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

class SetArrowPositionRecordAssetTest : public test::WorldTest {
protected:
    SetArrowPositionRecordAssetTest() { registerRecords(TypeRegistry::instance()); }
};

TEST_F(SetArrowPositionRecordAssetTest, SetPositionStoresThePoseRelativeToTheParent) {
    auto& parent = createObject("Specimen");
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& marker = createObject("Marker", &parent);
    // The parent is turned and scaled, so the marker's local and world poses differ and storing
    // the wrong one would show.
    marker.setLocalPosition({0.1f, 0.2f, 0.3f});
    marker.setLocalEulerAngles({0, 0, 45});
    auto& capture = marker.addComponent<SetArrowPositionRecordAsset>();
    EXPECT_EQ(capture.comment, "DELETE THIS CLASS ONCE IT WAS ONCE EXECUTED");

    // Three calls for three messages: no record, a record with an empty name (the message then
    // ends in a space), and a named record.
    capture.SetPosition();
    capture.caillouSetting = std::make_shared<CaillouSettings>();
    capture.SetPosition();
    capture.caillouSetting->Name = "P07";
    capture.SetPosition();
    EXPECT_EQ(logTexts(),
              (std::vector<std::string>{"Assign a caillou Setting", "set the position : done for ",
                                        "set the position : done for P07"}));
    EXPECT_EQ(capture.caillouSetting->localhitArrowPosition, marker.localPosition());
    EXPECT_EQ(capture.caillouSetting->localhitArrowRotation, marker.localRotation());
}

} // namespace
} // namespace refit
