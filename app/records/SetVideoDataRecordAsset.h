#pragma once
// The authoring tool that fills the records' piece codes, clip numbers and start seconds from the
// video-data text file. The file's line numbers alone decide what each line means (heading
// lines, then one block of piece lines per clip; see videoDataBlocks), and a piece line is read
// by character position: the code in characters 0 to 2, minutes in 8 to 9, seconds in 11 to 12.

#include "platform/assets/TextResource.h"
#include "platform/scene/Component.h"
#include "records/CaillouSettings.h"

#include <memory>
#include <span>
#include <vector>

namespace refit {

// A block of piece lines: lines first..last (inclusive) are pieces of clip videoIndex.
struct VideoDataBlock {
    int first;
    int last;
    int videoIndex;
};
// The three blocks, in file order: lines 2-53 clip 0, 57-90 clip 1, 94-110 clip 2.
std::span<const VideoDataBlock> videoDataBlocks();

class SetVideoDataRecordAsset : public Component {
    REFIT_TYPE(SetVideoDataRecordAsset, Component)

public:
    std::shared_ptr<TextResource> TextFile;
    std::vector<std::shared_ptr<CaillouSettings>> caillouSettings;

    // Reads TextFile and fills the records in order, logging every line as "<line> <number>"
    // and at the end "<lines> <records filled> ". Run by the authoring tool, not by the running
    // exhibit. Throws (the closing line not written; records filled before stay filled, those
    // after untouched) when TextFile is empty (NullReference), a piece line has no record
    // (IndexOutOfRange) or an empty one (NullReference), a piece line is shorter than 3
    // characters (before its record changes) or than 13, or a number field is not a number
    // (InvalidArgument, after the record's Name was written).
    void ReadTextFileLines();
};

} // namespace refit
