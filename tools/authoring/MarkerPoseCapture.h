#pragma once
// The marker-pose capture: loads a scene in which the author posed one object per record where
// the hit marker is to sit (each with a SetArrowPositionRecordAsset), calls SetPosition on every
// such component in hierarchy order, inactive ones included, and writes the records that
// changed back to their files.

#include "authoring/RecordWriter.h"
#include "authoring/ToolResult.h"

#include <string>

namespace refit {
class World;
}

namespace refit::authoring {

ToolResult runMarkerPoseCapture(World& world, const std::string& scenePath,
                                const RecordSaver& save = {});

} // namespace refit::authoring
