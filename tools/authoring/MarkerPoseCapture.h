#pragma once
// The marker-pose capture: loads a scene in which the author posed one object per record where
// the hit marker is to sit (each with a SetArrowPositionRecordAsset), calls SetPosition on every
// such component in hierarchy order, inactive ones included, and writes the records that
// changed back to their files.

#include "authoring/RecordWriter.h"
#include "authoring/ToolResult.h"

#include <string>
#include <vector>

namespace refit {
class Scene;
class World;
} // namespace refit

namespace refit::authoring {

ToolResult runMarkerPoseCapture(World& world, const std::string& scenePath,
                                const RecordSaver& save = {});
// The same on scenes already loaded (the runner's captureMarkers step, with a saver that keeps
// the records in memory).
ToolResult captureMarkerPoses(World& world, const std::vector<Scene*>& scenes,
                              const RecordSaver& save = {});

} // namespace refit::authoring
