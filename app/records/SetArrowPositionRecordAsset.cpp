/*
 * Writes the owning object's pose straight into a shared record, so other holders of that record
 * see the new marker pose without being told.
 */
#include "records/SetArrowPositionRecordAsset.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void SetArrowPositionRecordAsset::bind(TypeBuilder<SetArrowPositionRecordAsset>& t) {
    t.field("comment", &SetArrowPositionRecordAsset::comment)
        .field("caillouSetting", &SetArrowPositionRecordAsset::caillouSetting)
        .op("SetPosition", &SetArrowPositionRecordAsset::SetPosition);
}

void SetArrowPositionRecordAsset::SetPosition() {
    if (!caillouSetting) {
        logInfo("Assign a caillou Setting");
        return;
    }
    // The pose is relative to the parent, whereas CaillouSettings::SetHit stores a world pose in
    // the same two fields.
    caillouSetting->localhitArrowPosition = sceneObject().localPosition();
    caillouSetting->localhitArrowRotation = sceneObject().localRotation();
    logInfo("set the position : done for {}", caillouSetting->Name);
}

} // namespace refit
