/*
 * Lets the capture components of a scene store their poses in their records, then passes those
 * records to writeChangedRecords. runMarkerPoseCapture adds the loading of the scene and turns a
 * load failure into a result; captureMarkerPoses does the work on scenes already loaded.
 */
#include "authoring/MarkerPoseCapture.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "specimen/RegisterSpecimen.h"
#include "records/SetArrowPositionRecordAsset.h"

#include <fmt/format.h>

namespace refit::authoring {

ToolResult runMarkerPoseCapture(World& world, const std::string& scenePath,
                                const RecordSaver& save) {
    registerSpecimen(TypeRegistry::instance());
    ToolResult result;
    Scene* scene = nullptr;
    try {
        scene = &world.loadScene(scenePath);
    } catch (const std::exception& e) {
        result.ok = false;
        result.error = fmt::format("markers: {}", e.what());
        logError(result.error);
        return result;
    }
    return captureMarkerPoses(world, {scene}, save);
}

ToolResult captureMarkerPoses(World& world, const std::vector<Scene*>& scenes,
                              const RecordSaver& save) {
    ToolResult result;
    std::vector<std::shared_ptr<CaillouSettings>> records;
    for (Scene* scene : scenes)
        for (auto* capture : scene->findComponents<SetArrowPositionRecordAsset>(true)) {
            // A failing SetPosition marks the result as not ok, but the remaining components still
            // get their turn and the records are still written.
            if (!guarded("SetArrowPositionRecordAsset.SetPosition",
                         [&] { capture->SetPosition(); }))
                result.ok = false;
            // Two components may share a record; writeChangedRecords takes each one once.
            if (capture->caillouSetting)
                records.push_back(capture->caillouSetting);
        }
    writeChangedRecords(records, world.assets(), result, save);
    return result;
}

} // namespace refit::authoring
