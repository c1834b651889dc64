#pragma once
// An authoring aid: stores the local pose of its own scene object (relative to its parent) into
// a record as the hit marker's pose. The author poses the object where the marker is to sit and
// calls SetPosition; the marker-pose capture tool does it for every such component of a scene.

#include "platform/scene/Component.h"
#include "records/CaillouSettings.h"

#include <memory>
#include <string>

namespace refit {

class SetArrowPositionRecordAsset : public Component {
    REFIT_TYPE(SetArrowPositionRecordAsset, Component)

public:
    std::string comment = "DELETE THIS CLASS ONCE IT WAS ONCE EXECUTED";
    std::shared_ptr<CaillouSettings> caillouSetting;

    // Copies the local position and rotation into the record and logs "set the position : done
    // for " with the record's name; without a record logs "Assign a caillou Setting" and stops.
    void SetPosition();
};

} // namespace refit
