#pragma once
// The engine's log: information, warning and error entries, each stamped with the frame in which
// it was written. Every entry is kept in memory (tests and the scene runner read them) and, unless
// echoing is switched off, printed through spdlog.
//
//     logInfo("SELECT MODE Slide");                          // a text as it stands
//     logInfo("Video prepare {} - - {}", url, startTime);     // a format checked when compiled

#include <fmt/core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogEntry {
    std::int64_t frame = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    static Log& instance();

    void write(LogLevel level, std::string_view text);
    const std::vector<LogEntry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    // Texts of the entries, optionally only those of one level: convenient for tests.
    std::vector<std::string> texts() const;
    std::vector<std::string> texts(LogLevel level) const;
    bool contains(std::string_view text) const;

    void setFrame(std::int64_t frame) { frame_ = frame; }
    std::int64_t frame() const { return frame_; }

    // Printing through spdlog; on by default, off in tests and in the scene runner.
    void setEcho(bool echo) { echo_ = echo; }

    // Called for every entry as it is written (the scene runner prints JSON lines this way).
    // Returns an id for removeListener.
    int addListener(std::function<void(const LogEntry&)> listener);
    void removeListener(int id);

    // An entry longer than this is cut there, with its full size noted.
    static constexpr std::size_t MaxEntryBytes = 4096;

    // Keeps at most this many entries in memory (older ones are dropped); 0 keeps all.
    void setCapacity(std::size_t capacity) { capacity_ = capacity; }

private:
    std::vector<LogEntry> entries_;
    std::vector<std::pair<int, std::function<void(const LogEntry&)>>> listeners_;
    int nextListener_ = 1;
    std::int64_t frame_ = 0;
    bool echo_ = true;
    std::size_t capacity_ = 100000;
};

// Writes text as it stands (braces included).
void logInfo(std::string_view text);
void logWarning(std::string_view text);
void logError(std::string_view text);

namespace detail {
void logFormatted(LogLevel level, fmt::string_view format, fmt::format_args args);
} // namespace detail

// Writes the formatted arguments; a format that does not fit them does not compile.
template <class... Args>
requires(sizeof...(Args) > 0) void logInfo(fmt::format_string<Args...> format, Args&&... args) {
    detail::logFormatted(LogLevel::Info, format, fmt::make_format_args(args...));
}
template <class... Args>
requires(sizeof...(Args) > 0) void logWarning(fmt::format_string<Args...> format, Args&&... args) {
    detail::logFormatted(LogLevel::Warning, format, fmt::make_format_args(args...));
}
template <class... Args>
requires(sizeof...(Args) > 0) void logError(fmt::format_string<Args...> format, Args&&... args) {
    detail::logFormatted(LogLevel::Error, format, fmt::make_format_args(args...));
}

} // namespace refit
