#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refit::test {
namespace {

class LogTest : public ::testing::Test {
protected:
    LogTest() {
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

} // namespace
} // namespace refit::test
