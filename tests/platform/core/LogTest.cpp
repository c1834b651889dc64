#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace refit {
namespace {

// A message quoting a huge value stays a line of bounded size, in memory and for listeners.
TEST(Log, HugeEntriesAreCutWithTheirSizeNoted) {
    Log& log = Log::instance();
    log.setEcho(false);
    log.clear();
    std::string heard;
    int id = log.addListener([&](const LogEntry& e) { heard = e.text; });
    logError("bad value \"" + std::string(10'000'000, 'x') + "\"");
    log.removeListener(id);
    std::string expected =
        "bad value \"" + std::string(Log::MaxEntryBytes - 11, 'x') + "... (10000012 bytes)";
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], expected);
    EXPECT_EQ(heard, expected);
    logInfo("short");
    EXPECT_EQ(log.texts()[1], "short");
    log.clear();
}

} // namespace
} // namespace refit
