#include "records/RegisterRecords.h"
#include "records/SetVideoDataRecordAsset.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace refit {
namespace {

// A file whose every line looks like a piece line: code "Cjj" (jj = line number mod 100) and
// the time 00:MM:SS with MM = j / 60 and SS = j % 60, so a record's start second tells which
// line filled it.
std::string pieceLikeFile(int lineCount, const char* end = "\n") {
    std::string text;
    // The line end goes between lines and not after the last one, so the text splits into exactly
    // lineCount lines with no empty one at the end.
    for (int j = 0; j < lineCount; ++j) {
        text += fmt::format("C{:02d}  00:{:02d}:{:02d}  piece", j % 100, j / 60, j % 60);
        if (j + 1 < lineCount)
            text += end;
    }
    return text;
}

// Holds a tool with an empty text and 103 blank records, the number the line blocks can fill.
class VideoDataTest : public test::WorldTest {
protected:
    VideoDataTest() {
        registerRecords(TypeRegistry::instance());
        tool = &createObject("Tool").addComponent<SetVideoDataRecordAsset>();
        tool->TextFile = std::make_shared<TextResource>();
        for (int i = 0; i < 103; ++i)
            tool->caillouSettings.push_back(std::make_shared<CaillouSettings>());
    }
    void run(std::string text) {
        // The log is cleared after the text is set, so it holds the messages of this run alone. An
        // error thrown by the tool ends up as the last log entry, prefixed with the name given
        // here.
        tool->TextFile->text = std::move(text);
        clearLog();
        guarded("SetVideoDataRecordAsset.ReadTextFileLines", [&] { tool->ReadTextFileLines(); });
    }
    CaillouSettings& record(int i) {
        // at() turns a wrong index into an exception instead of a read past the end.
        return *tool->caillouSettings.at(static_cast<std::size_t>(i));
    }
    // The line that filled record i, from its start second; -1 when untouched.
    int lineOf(int i) {
        return record(i).Name.empty() ? -1 : static_cast<int>(record(i).videoStartTime);
    }

    // Points into a component that belongs to an object in the fixture's scene; it is not owned
    // here.
    SetVideoDataRecordAsset* tool = nullptr;
};

TEST_F(VideoDataTest, LineNumbersAloneDecideTheRecordAndClip) {
    run(pieceLikeFile(112));
    struct Row {
        int record;
        int line;
        int videoIndex;
    };
    // The first and last record of each block, and the lines just inside the skipped gaps.
    const Row rows[] = {{0, 2, 0},   {51, 53, 0}, {52, 57, 1},  {85, 90, 1},
                        {86, 94, 2}, {87, 95, 2}, {102, 110, 2}};
    for (auto& r : rows) {
        EXPECT_EQ(lineOf(r.record), r.line) << "record " << r.record;
        EXPECT_EQ(record(r.record).videoIndex, r.videoIndex) << "record " << r.record;
        // Codes repeat after 100 lines (2 and 102 are both C02), which is why the line is
        // identified by the time and the name is checked separately.
        EXPECT_EQ(record(r.record).Name, fmt::format("C{:02d}", r.line % 100));
    }
    // Lines 54 to 56 and 91 to 93 look like piece lines but fill nothing.
    for (int i = 0; i < 103; ++i)
        for (int skipped : {0, 1, 54, 55, 56, 91, 92, 93, 111})
            EXPECT_NE(lineOf(i), skipped) << "record " << i;
    auto log = logTexts();
    // One entry for each of the 112 lines, then the closing count.
    ASSERT_EQ(log.size(), 113u);
    EXPECT_EQ(log[60], "C60  00:01:00  piece 60");
    EXPECT_EQ(log.back(), "112 103 ");
}

TEST_F(VideoDataTest, ShortFilesFillOnlyTheBlocksTheyReach) {
    struct Case {
        int lines;
        int lastFilled; // -1: none
        const char* closing;
    };
    const Case cases[] = {
        {61, 55, "61 56 "}, {105, 96, "105 97 "}, {111, 102, "111 103 "}, {2, -1, "2 0 "},
        {3, 0, "3 1 "},     {56, 51, "56 52 "},   {94, 85, "94 86 "},
    };
    for (auto& c : cases) {
        // The same tool serves all the cases, so the records are blanked between them.
        for (auto& r : tool->caillouSettings)
            *r = CaillouSettings{};
        run(pieceLikeFile(c.lines));
        for (int i = 0; i < 103; ++i)
            EXPECT_EQ(!record(i).Name.empty(), i <= c.lastFilled)
                << c.lines << " lines, record " << i;
        EXPECT_EQ(logTexts().back(), c.closing);
    }
}

TEST_F(VideoDataTest, CarriageReturnLineEndsGiveTheSameRecords) {
    run(pieceLikeFile(112, "\n"));
    // The results are copied out by value, because the second run writes into the same records.
    std::vector<std::tuple<std::string, float, int>> lf;
    for (auto& r : tool->caillouSettings)
        lf.emplace_back(r->Name, r->videoStartTime, r->videoIndex);
    auto lfLog = logTexts();
    for (auto& r : tool->caillouSettings)
        *r = CaillouSettings{};
    run(pieceLikeFile(112, "\r\n"));
    for (std::size_t i = 0; i < lf.size(); ++i) {
        auto& r = *tool->caillouSettings[i];
        EXPECT_EQ(lf[i], std::make_tuple(r.Name, r.videoStartTime, r.videoIndex)) << i;
    }
    // Only the logged lines differ: the carriage return stays at the end of each line.
    EXPECT_EQ(logTexts()[2], "C02  00:00:02  piece\r 2");
    EXPECT_EQ(lfLog[2], "C02  00:00:02  piece 2");
}

TEST_F(VideoDataTest, ExampleLineOnLine60FillsRecord55) {
    std::string text = pieceLikeFile(60) + "\nP12  00:03:25";
    run(text);
    EXPECT_EQ(record(55).Name, "P12");
    EXPECT_FLOAT_EQ(record(55).videoStartTime, 205);
    EXPECT_EQ(record(55).videoIndex, 1);
    EXPECT_EQ(logTexts().back(), "61 56 ");
}

TEST_F(VideoDataTest, OnlyNameStartAndClipAreWritten) {
    // The values differ from a new record's defaults, so replacing the record as a whole would
    // show as well as writing a single field.
    auto& r = record(0);
    r.labelText = "label";
    r.detailText = "detail";
    r.videoEndTime = 42;
    r.isImportant = true;
    r.localhitArrowPosition = {1, 2, 3};
    run(pieceLikeFile(3));
    EXPECT_EQ(r.labelText, "label");
    EXPECT_EQ(r.detailText, "detail");
    EXPECT_FLOAT_EQ(r.videoEndTime, 42);
    EXPECT_TRUE(r.isImportant);
    EXPECT_EQ(r.localhitArrowPosition, Vec3(1, 2, 3));
}

TEST_F(VideoDataTest, EmptyTextIsOneEmptyLine) {
    run("");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{" 0", "1 0 "}));
    EXPECT_TRUE(record(0).Name.empty());
}

TEST_F(VideoDataTest, LongerRecordArrayKeepsTheEntriesBeyond103) {
    auto extra = std::make_shared<CaillouSettings>();
    extra->Name = "keep";
    tool->caillouSettings.push_back(extra);
    run(pieceLikeFile(140));
    EXPECT_EQ(extra->Name, "keep");
    EXPECT_EQ(logTexts().back(), "140 103 ");
}

TEST_F(VideoDataTest, NumberFieldsAcceptBlanksAndSign) {
    struct Case {
        const char* minutes;
        const char* seconds;
        bool number;
        float start;
    };
    // A field is two characters wide and may have blanks on either side or a sign before the
    // digits. The sign belongs to the minutes alone: "-1" and "30" give -60 + 30 = -30. Blanks
    // only, a sign without a digit, or a stray letter is refused.
    const Case cases[] = {{"03", "25", true, 205}, {"7 ", " 7", true, 427}, {" 1", "+5", true, 65},
                          {"-1", "30", true, -30}, {"+0", "09", true, 9},   {"1a", "00", false, 0},
                          {"  ", "00", false, 0},  {"01", "+ ", false, 0},  {"- ", "00", false, 0},
                          {"0x", "10", false, 0}};
    for (auto& c : cases) {
        record(0) = CaillouSettings{};
        run(fmt::format("h\nh\nABC  00:{}:{}", c.minutes, c.seconds));
        if (c.number) {
            EXPECT_FLOAT_EQ(record(0).videoStartTime, c.start) << c.minutes << ":" << c.seconds;
            EXPECT_EQ(logTexts().back(), "3 1 ");
        } else {
            EXPECT_EQ(record(0).Name, "ABC") << "the name is written before the numbers are read";
            EXPECT_FLOAT_EQ(record(0).videoStartTime, 0);
            // A failed number leaves the start time and clip at their defaults, although the name
            // has already changed.
            EXPECT_EQ(record(0).videoIndex, 0);
            auto errors = logTexts(LogLevel::Error);
            ASSERT_EQ(errors.size(), 1u) << c.minutes << ":" << c.seconds;
            EXPECT_NE(errors[0].find("is not a number"), std::string::npos) << errors[0];
            EXPECT_NE(logTexts().back(), "3 0 ") << "no closing count after a failure";
        }
    }
}

TEST_F(VideoDataTest, FailuresStopAtTheLineAndKeepEarlierRecords) {
    struct Case {
        std::string text;
        std::string error;
        std::string lastName; // record 1's name afterwards
    };
    const std::string head = "h\nh\nAAA  00:00:05\n";
    // The code is checked and stored before the time is looked at. So a line too short for its
    // code leaves the name empty, while a fault in the time leaves BBB behind.
    const Case cases[] = {
        {head + "BB",
         "InvalidArgumentError in SetVideoDataRecordAsset.ReadTextFileLines: line 3: "
         "a piece line needs its code in characters 0 to 2, found 2 characters",
         ""},
        {head + "BBB  00:01",
         "InvalidArgumentError in SetVideoDataRecordAsset.ReadTextFileLines: "
         "line 3: a piece line needs its time in characters 8 to 12, found "
         "10 characters",
         "BBB"},
        // One character short of the seconds field: refused, not read as a one-digit second.
        {head + "BBB  00:01:0",
         "InvalidArgumentError in SetVideoDataRecordAsset.ReadTextFileLines: "
         "line 3: a piece line needs its time in characters 8 to 12, found "
         "12 characters",
         "BBB"},
        {head + "BBB  00:xx:10",
         "InvalidArgumentError in SetVideoDataRecordAsset.ReadTextFileLines: line 3: \"xx\" in "
         "characters 8 to 9 is not a number",
         "BBB"},
    };
    for (auto& c : cases) {
        for (auto& r : tool->caillouSettings)
            *r = CaillouSettings{};
        // Record 2 has no line in these texts; its name must come through the failed run
        // unchanged.
        record(2).Name = "untouched";
        run(c.text);
        EXPECT_EQ(record(0).Name, "AAA");
        EXPECT_FLOAT_EQ(record(0).videoStartTime, 5);
        EXPECT_EQ(record(1).Name, c.lastName);
        EXPECT_FLOAT_EQ(record(1).videoStartTime, 0);
        EXPECT_EQ(record(2).Name, "untouched");
        auto log = logTexts();
        EXPECT_EQ(log[3].rfind(c.text.substr(head.size()), 0), 0u) << "its line is logged first";
        EXPECT_EQ(log.back(), c.error);
    }
}

TEST_F(VideoDataTest, MissingFileOrRecordsStopWithAnError) {
    tool->caillouSettings.resize(1);
    run(pieceLikeFile(5));
    EXPECT_EQ(record(0).Name, "C02");
    auto log = logTexts();
    EXPECT_EQ(log[log.size() - 2], "C03  00:00:03  piece 3")
        << "the line without a record is logged";
    EXPECT_EQ(log.back(), "IndexOutOfRangeError in SetVideoDataRecordAsset.ReadTextFileLines: "
                          "index 1 is outside SetVideoDataRecordAsset.caillouSettings of size 1");

    // The index is now within the array but its entry is null, which is reported as a different
    // error.
    tool->caillouSettings = {std::make_shared<CaillouSettings>(), nullptr};
    run(pieceLikeFile(5));
    EXPECT_EQ(logTexts().back(),
              "NullReferenceError in SetVideoDataRecordAsset.ReadTextFileLines: "
              "SetVideoDataRecordAsset.caillouSettings[1] is empty or destroyed");

    tool->TextFile = nullptr;
    // run() writes through TextFile, which is null here, so the steps are spelled out without it.
    clearLog();
    guarded("SetVideoDataRecordAsset.ReadTextFileLines", [&] { tool->ReadTextFileLines(); });
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              "NullReferenceError in SetVideoDataRecordAsset.ReadTextFileLines: "
                              "SetVideoDataRecordAsset.TextFile is empty or destroyed"}));
}

// Two accented letters come before the time, so counting in bytes would shift it by two: bytes 8
// to 9 would hold "0:" instead of the minutes "02".
TEST_F(VideoDataTest, PositionsCountCharactersNotBytes) {
    // "é" takes two bytes; by character the time still sits in positions 8 to 12.
    run("h\nh\nÉ12 é00:02:03 ünïcode");
    EXPECT_EQ(record(0).Name, "É12");
    EXPECT_FLOAT_EQ(record(0).videoStartTime, 123);
}

} // namespace
} // namespace refit
