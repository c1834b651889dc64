#pragma once
// The video-data tool: reads the video-data text file into the records in split order through
// SetVideoDataRecordAsset, then writes the records that changed back to their files. When the
// reading stops at a bad line, the records filled before it are still written (they stay filled)
// and the result reports the error.

#include "authoring/RecordWriter.h"
#include "authoring/ToolResult.h"

#include <string>
#include <vector>

namespace refit {
class World;
}

namespace refit::authoring {

// records/piece_000.json ... records/piece_<count-1>.json, the records in split order.
std::vector<std::string> defaultRecordPaths(int count = 103);

struct VideoDataToolOptions {
    std::string textFile = "video/videodata.txt";
    // Asset paths of the records in the order the file lists the pieces; empty: the default.
    std::vector<std::string> records;
    RecordSaver save; // empty: saveSettings
};

ToolResult runVideoDataTool(World& world, const VideoDataToolOptions& options = {});

} // namespace refit::authoring
