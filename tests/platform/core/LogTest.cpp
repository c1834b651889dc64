/*
 * Checks which text the log keeps for plain, formatted and oversized messages. The log is one
 * instance for the whole process, so the fixture empties it before and after each test.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refit::test {
namespace {

class LogTest : public ::testing::Test {
protected:
    LogTest() {
        // Echo is not switched back on afterwards, so it remains off for later tests in the same
        // process.
        Log::instance().setEcho(false);
        Log::instance().clear();
    }
    ~LogTest() override { Log::instance().clear(); }
};

TEST_F(LogTest, PlainTextsStandAsTheyAreAndFormatsFillTheirArguments) {
    const std::string url = "video/clip_{3}.mp4"; // braces in an argument are not a format
    logInfo("SELECT MODE Slide");
    logInfo("{\"json\": {}}"); // a text without arguments is never formatted
    logInfo(url);
    logInfo("Video prepare {} - - {}", 4, 12.5f);
    logWarning("{}: {}", url, "no sound");
    logError("{} in {}: {}", "NullReferenceError", std::string("Spliter.SplitNext"), 'x');
    EXPECT_EQ(Log::instance().texts(LogLevel::Info),
              (std::vector<std::string>{"SELECT MODE Slide", "{\"json\": {}}", url,
                                        "Video prepare 4 - - 12.5"}));
    EXPECT_EQ(Log::instance().texts(LogLevel::Warning),
              (std::vector<std::string>{"video/clip_{3}.mp4: no sound"}));
    EXPECT_EQ(Log::instance().texts(LogLevel::Error),
              (std::vector<std::string>{"NullReferenceError in Spliter.SplitNext: x"}));
}

// A message quoting a huge value stays a line of bounded size, in memory and for listeners.
TEST_F(LogTest, HugeEntriesAreCutWithTheirSizeNoted) {
    Log& log = Log::instance();
    std::string heard;
    // The listener writes to a local variable by reference, so it is removed again before that
    // variable goes out of scope.
    int id = log.addListener([&](const LogEntry& e) { heard = e.text; });
    logError("bad value \"" + std::string(10'000'000, 'x') + "\"");
    log.removeListener(id);
    // The opening words with their quote take 11 bytes, which leaves MaxEntryBytes - 11 for the
    // x's. The size noted is that of the full message: 11 + 10000000 + 1 = 10000012.
    std::string expected =
        "bad value \"" + std::string(Log::MaxEntryBytes - 11, 'x') + "... (10000012 bytes)";
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], expected);
    EXPECT_EQ(heard, expected);
    logInfo("short");
    EXPECT_EQ(log.texts()[1], "short");
}

} // namespace
} // namespace refit::test
