/*
 * Splits a text into lines and fills one record per piece line. A line's index, counted from 0, is
 * looked up in a fixed table that says whether it is a piece line and of which clip; a separate
 * counter picks the record, so headings use none up. Fields are then cut out by character position
 * and the times converted to seconds. Records are changed in place as the lines are read, with no
 * rollback when a later line fails.
 */
#include "records/SetVideoDataRecordAsset.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <string>

namespace refit {

namespace {

// The inclusive ranges hold 52, 34 and 17 lines, so a full run needs 103 records: 0 to 51 for clip
// 0, 52 to 85 for clip 1 and 86 to 102 for clip 2.
constexpr VideoDataBlock Blocks[] = {{2, 53, 0}, {57, 90, 1}, {94, 110, 2}};

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\v' || c == U'\f' ||
           c == U'\u00A0';
}

// Digits with optional white space before and after and an optional leading sign.
std::optional<int> parseNumberField(std::u32string_view field) {
    std::size_t begin = 0, end = field.size();
    while (begin < end && isBlank(field[begin]))
        ++begin;
    while (end > begin && isBlank(field[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (field[begin] == U'+' || field[begin] == U'-')) {
        negative = field[begin] == U'-';
        ++begin;
    }
    // A field that is blank or only a sign is not a number, rather than 0.
    if (begin == end)
        return std::nullopt;
    // The callers pass two-character fields, so the value stays at 99 or below and cannot
    // overflow. Blanks are trimmed only at the ends: " 7" gives 7, while "7:" is refused.
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (field[i] < U'0' || field[i] > U'9')
            return std::nullopt;
        value = value * 10 + static_cast<int>(field[i] - U'0');
    }
    return negative ? -value : value;
}

const VideoDataBlock* blockOf(int line) {
    for (auto& b : Blocks)
        if (line >= b.first && line <= b.last)
            return &b;
    return nullptr;
}

} // namespace

std::span<const VideoDataBlock> videoDataBlocks() {
    return Blocks;
}

void SetVideoDataRecordAsset::bind(TypeBuilder<SetVideoDataRecordAsset>& t) {
    t.field("TextFile", &SetVideoDataRecordAsset::TextFile)
        .field("caillouSettings", &SetVideoDataRecordAsset::caillouSettings);
}

void SetVideoDataRecordAsset::ReadTextFileLines() {
    if (!TextFile)
        throwNullReference("SetVideoDataRecordAsset.TextFile");
    const std::string& text = TextFile->text;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t feed = text.find('\n', start);
        // The rest after the last line feed counts as a line even when empty, so "a\n" gives two
        // lines. The views point into TextFile's text, which must stay unchanged while they are
        // used.
        if (feed == std::string::npos) {
            lines.emplace_back(text.data() + start, text.size() - start);
            break;
        }
        // Only the line feed is cut off. A carriage return before it stays in the line and counts
        // towards the length checks below.
        lines.emplace_back(text.data() + start, feed - start);
        start = feed + 1;
    }

    int record = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        logInfo("{} {}", lines[j], j);
        const VideoDataBlock* block = blockOf(static_cast<int>(j));
        if (!block)
            continue;
        // The record is looked up before the line is examined, so a missing record is reported
        // ahead of a malformed line.
        auto& entry = at(caillouSettings, record, "SetVideoDataRecordAsset.caillouSettings");
        if (!entry)
            throwNullReference(fmt::format("SetVideoDataRecordAsset.caillouSettings[{}]", record));
        // Positions count characters, not bytes; decoding first keeps an accented letter in the
        // code from shifting the time fields.
        std::u32string line = decodeUtf8(lines[j]);
        if (line.size() < 3)
            throw EngineError(ErrorKind::InvalidArgument,
                              fmt::format("line {}: a piece line needs its code in characters 0 "
                                          "to 2, found {} characters",
                                          j, line.size()));
        entry->Name = encodeUtf8(line.substr(0, 3));
        if (line.size() < 13)
            throw EngineError(ErrorKind::InvalidArgument,
                              fmt::format("line {}: a piece line needs its time in characters 8 "
                                          "to 12, found {} characters",
                                          j, line.size()));
        // With "03:25" in characters 8 to 12, the minutes are 3 and the seconds 25, stored below
        // as 205. Character 10, the separator, is not checked.
        auto minutes = parseNumberField(std::u32string_view(line).substr(8, 2));
        auto seconds = parseNumberField(std::u32string_view(line).substr(11, 2));
        if (!minutes || !seconds)
            throw EngineError(ErrorKind::InvalidArgument,
                              fmt::format("line {}: \"{}\" in characters {} is not a number", j,
                                          encodeUtf8(line.substr(minutes ? 11 : 8, 2)),
                                          minutes ? "11 to 12" : "8 to 9"));
        entry->videoStartTime = static_cast<float>(*minutes * 60 + *seconds);
        entry->videoIndex = block->videoIndex;
        ++record;
    }
    logInfo("{} {} ", lines.size(), record);
}

} // namespace refit
