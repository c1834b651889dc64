/*
 * Fills records from the video-data text by running SetVideoDataRecordAsset in a scene made for
 * it, then writes those that changed. The text and the whole list of records are loaded first, so
 * one that cannot be loaded ends the run before any record is altered.
 */
#include "authoring/VideoDataTool.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "records/RegisterRecords.h"
#include "records/SetVideoDataRecordAsset.h"

#include <fmt/format.h>

namespace refit::authoring {

// The number is padded to at least three digits: 7 gives records/piece_007.json. A count of zero
// or less gives an empty list.
std::vector<std::string> defaultRecordPaths(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(fmt::format("records/piece_{:03d}.json", i));
    return paths;
}

ToolResult runVideoDataTool(World& world, const VideoDataToolOptions& options) {
    registerRecords(TypeRegistry::instance());
    ToolResult result;
    // Returns a copy of the result, so that a caller can fill it in, log it and leave in one
    // statement.
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        logError(result.error);
        return result;
    };
    AssetStore& assets = world.assets();
    std::vector<std::shared_ptr<CaillouSettings>> records;
    std::shared_ptr<TextResource> text;
    try {
        text = assets.load<TextResource>(options.textFile);
        for (auto& path : options.records.empty() ? defaultRecordPaths() : options.records) {
            auto record = assets.load<CaillouSettings>(path);
            if (!record)
                return fail(fmt::format("videodata: {}: not a CaillouSettings record", path));
            records.push_back(std::move(record));
        }
    } catch (const std::exception& e) {
        return fail(fmt::format("videodata: {}", e.what()));
    }

    Scene& scene = world.createScene("VideoDataTool");
    auto& tool =
        scene.createObject("SetVideoDataRecordAsset").addComponent<SetVideoDataRecordAsset>();
    tool.TextFile = text;
    // Copies the list of pointers, not the records: what the tool fills in is what records holds
    // when it is written below.
    tool.caillouSettings = records;
    // guarded reports an error as false, so control still gets to the writing.
    bool read =
        guarded("SetVideoDataRecordAsset.ReadTextFileLines", [&] { tool.ReadTextFileLines(); });
    writeChangedRecords(records, assets, result, options.save);
    // An error from the writing is already in the result and is not replaced.
    if (!read && result.ok) {
        result.ok = false;
        result.error = fmt::format("videodata: {}: the reading stopped at an error (see the log); "
                                   "the records filled before it were written",
                                   options.textFile);
    }
    return result;
}

} // namespace refit::authoring
