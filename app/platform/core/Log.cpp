/*
 * Keeps log entries in memory, prints them through spdlog when echo is on, and passes them to
 * listeners. The free functions and the formatted overloads all end in Log::write, which shortens
 * the text, makes room, stores the entry, prints it and then calls the listeners, in that order.
 * The state is one process-wide Log without a lock of its own.
 */
#include "platform/core/Log.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace refit {

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

Log& Log::instance() {
    static Log log;
    return log;
}

void Log::write(LogLevel level, std::string_view whole) {
    // The last bound on a message that quotes a huge value: a 10 MB string is not a 10 MB line
    // (and a full log is not gigabytes).
    std::string cut;
    // A view of either the caller's text or cut, which is declared outside the block below so that
    // it outlives this view.
    std::string_view text = whole;
    if (whole.size() > MaxEntryBytes) {
        // Steps back over UTF-8 continuation bytes so that no character is split. If a three-byte
        // character starts at byte 4094, at goes from 4096 to 4094 and the first 4094 bytes are
        // kept.
        std::size_t at = MaxEntryBytes;
        while (at > 0 && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80)
            --at;
        cut = fmt::format("{}... ({} bytes)", whole.substr(0, at), whole.size());
        text = cut;
    }
    // Drops the older half at once, since erasing from the front moves all that remain: at 100000
    // entries, 50000 go and the new one makes 50001.
    if (capacity_ > 0 && entries_.size() >= capacity_)
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(capacity_ / 2));
    entries_.push_back({frame_, level, std::string(text)});
    if (echo_) {
        switch (level) {
        case LogLevel::Info:
            // The text is passed as an argument, not as the format, so braces in it are printed as
            // they are.
            spdlog::info("{}", text);
            break;
        case LogLevel::Warning:
            spdlog::warn("{}", text);
            break;
        case LogLevel::Error:
            spdlog::error("{}", text);
            break;
        }
    }
    // Copy: a listener may add or remove listeners.
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners)
        fn(entries_.back());
}

std::vector<std::string> Log::texts() const {
    std::vector<std::string> out;
    for (auto& e : entries_)
        out.push_back(e.text);
    return out;
}

std::vector<std::string> Log::texts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.level == level)
            out.push_back(e.text);
    return out;
}

bool Log::contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

int Log::addListener(std::function<void(const LogEntry&)> listener) {
    // Ids count up from 1 and are not given out again after a removal, so an old id cannot remove
    // a newer listener.
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Log::removeListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void logInfo(std::string_view text) {
    Log::instance().write(LogLevel::Info, text);
}
void logWarning(std::string_view text) {
    Log::instance().write(LogLevel::Warning, text);
}
void logError(std::string_view text) {
    Log::instance().write(LogLevel::Error, text);
}

void detail::logFormatted(LogLevel level, fmt::string_view format, fmt::format_args args) {
    Log::instance().write(level, fmt::vformat(format, args));
}

} // namespace refit
