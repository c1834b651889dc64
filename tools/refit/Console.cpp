/*
 * Brings log entries, scene loads, target changes and the caller's own lines together on one
 * stream, with a copy of the log and the said lines in an optional file. A progress bar may occupy
 * the terminal's last line, so a line printed meanwhile first clears it and then draws it again.
 * bar_ holds the bar's text and barShown_ whether it is on screen now; the two must stay in step
 * for this to work.
 */
#include "refit/Console.h"

#include "platform/ar/TrackedTarget.h"
#include "platform/ar/TrackingStatus.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace refit::host {

RunConsole::RunConsole(std::ostream& out, Detail detail, const std::string& logFile, bool terminal)
    : out_(out), detail_(detail), terminal_(terminal) {
    if (!logFile.empty()) {
        logFile_.open(logFile, std::ios::out | std::ios::trunc);
        if (!logFile_)
            throw std::runtime_error(fmt::format("--log-file {}: cannot write the file", logFile));
    }
    // From here on entries reach the stream through entry alone, not twice. It comes after the
    // file check, so a constructor that throws leaves the log's echo and listeners alone.
    Log::instance().setEcho(false);
    listener_ = Log::instance().addListener([this](const LogEntry& e) { entry(e); });
}

RunConsole::~RunConsole() {
    // The listener captures this, so it must be gone before the members it writes to are
    // destroyed.
    Log::instance().removeListener(listener_);
    endProgress();
}

void RunConsole::clearBar() {
    // Returns to the line's start and erases to its end, which works because the bar is printed
    // without a newline.
    if (barShown_)
        out_ << "\r\033[K";
    barShown_ = false;
}

void RunConsole::endProgress() {
    clearBar();
    out_ << std::flush;
    // Without its text, redrawBar has nothing to bring back after the next line.
    bar_.clear();
}

void RunConsole::progress(double fraction, const std::string& part) {
    if (detail_ != Detail::Person)
        return;
    // Keeps filled within 0 to Width; a negative count for either string would turn into a huge
    // length.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (!terminal_) {
        if (part != part_ && !part.empty())
            out_ << fmt::format("{:3.0f} %  {}\n", fraction * 100, part) << std::flush;
        part_ = part;
        return;
    }
    part_ = part;
    constexpr int Width = 30;
    int filled = static_cast<int>(fraction * Width + 0.5);
    // A part of 61 bytes becomes 57 plus three dots, 60 in all, which limits the bar's length
    // because clearBar erases a single line.
    std::string label = part.size() > 60 ? part.substr(0, 57) + "..." : part;
    std::string bar = fmt::format("[{}{}] {:3.0f} %  {}", std::string(filled, '#'),
                                  std::string(Width - filled, '.'), fraction * 100, label);
    if (bar == bar_ && barShown_)
        return;
    bar_ = bar;
    clearBar();
    out_ << bar << std::flush;
    barShown_ = true;
}

void RunConsole::entry(const LogEntry& e) {
    std::string line = fmt::format("[{}] {}: {}", e.frame, logLevelName(e.level), e.text);
    if (logFile_.is_open())
        logFile_ << line << '\n' << std::flush;
    if (detail_ == Detail::Verbose) {
        out_ << line << '\n' << std::flush;
    } else if (e.level == LogLevel::Error) {
        clearBar();
        out_ << "error: " << e.text << '\n' << std::flush;
        redrawBar();
    }
}

void RunConsole::say(const std::string& line) {
    if (logFile_.is_open())
        logFile_ << line << '\n' << std::flush;
    if (detail_ != Detail::Quiet) {
        clearBar();
        out_ << line << '\n' << std::flush;
        redrawBar();
    }
}

void RunConsole::redrawBar() {
    if (terminal_ && !bar_.empty() && !barShown_) {
        out_ << bar_ << std::flush;
        barShown_ = true;
    }
}

void RunConsole::watch(World& world) {
    sceneLoads_ = world.sceneLoaded.connect(
        [this](Scene& scene, LoadMode) {
            say(fmt::format("scene: {}", scene.path().empty() ? scene.name() : scene.path()));
        },
        nullptr, "refit run: console");
}

void RunConsole::frame(World& world) {
    for (TrackedTarget* t : world.findComponents<TrackedTarget>(true)) {
        std::string name = t->targetName.empty() ? t->sceneObject().name() : t->targetName;
        std::string now = isFoundStatus(t->status()) ? "found" : "lost";
        // A target seen for the first time counts as lost, so its first report is that it was
        // found.
        auto [it, added] = statuses_.emplace(name, "lost");
        if (it->second != now) {
            it->second = now;
            say(fmt::format("target {}: {}", name, now));
        }
    }
}

} // namespace refit::host
