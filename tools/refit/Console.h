#pragma once
// What `refit run` prints for a person: scene changes, targets found and lost, files written and
// errors, one line each; the engine's whole log with --verbose or into a --log-file; errors only
// with --quiet.

#include "platform/core/Log.h"
#include "platform/scene/Connection.h"
#include "platform/scene/World.h"

#include <fstream>
#include <map>
#include <ostream>
#include <string>

namespace refit::host {

class RunConsole {
public:
    enum class Detail { Quiet, Person, Verbose };

    // Listens to the log from now on and prints to out. Throws std::runtime_error naming the
    // log file when it cannot be opened.
    RunConsole(std::ostream& out, Detail detail, const std::string& logFile = {});
    ~RunConsole();
    RunConsole(const RunConsole&) = delete;

    // Reports the world's scene loads from now on.
    void watch(World& world);
    // Once a frame: targets whose status changed since the last call.
    void frame(World& world);
    // A line a person needs (a file written, a summary); not shown with --quiet.
    void say(const std::string& line);

private:
    void entry(const LogEntry& e);

    std::ostream& out_;
    Detail detail_;
    std::ofstream logFile_;
    int listener_ = 0;
    std::map<std::string, std::string> statuses_;
    Connection sceneLoads_;
};

} // namespace refit::host
