#include "refit/Console.h"

#include "platform/ar/TrackedTarget.h"
#include "platform/ar/TrackingStatus.h"

#include <fmt/format.h>

#include <stdexcept>

namespace refit::host {

RunConsole::RunConsole(std::ostream& out, Detail detail, const std::string& logFile)
    : out_(out), detail_(detail) {
    if (!logFile.empty()) {
        logFile_.open(logFile, std::ios::out | std::ios::trunc);
        if (!logFile_)
            throw std::runtime_error(fmt::format("--log-file {}: cannot write the file", logFile));
    }
    Log::instance().setEcho(false);
    listener_ = Log::instance().addListener([this](const LogEntry& e) { entry(e); });
}

RunConsole::~RunConsole() {
    Log::instance().removeListener(listener_);
}

void RunConsole::entry(const LogEntry& e) {
    std::string line = fmt::format("[{}] {}: {}", e.frame, logLevelName(e.level), e.text);
    if (logFile_.is_open())
        logFile_ << line << '\n' << std::flush;
    if (detail_ == Detail::Verbose)
        out_ << line << '\n' << std::flush;
    else if (e.level == LogLevel::Error)
        out_ << "error: " << e.text << '\n' << std::flush;
}

void RunConsole::say(const std::string& line) {
    if (logFile_.is_open())
        logFile_ << line << '\n' << std::flush;
    if (detail_ != Detail::Quiet)
        out_ << line << '\n' << std::flush;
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
        auto [it, added] = statuses_.emplace(name, "lost");
        if (it->second != now) {
            it->second = now;
            say(fmt::format("target {}: {}", name, now));
        }
    }
}

} // namespace refit::host
