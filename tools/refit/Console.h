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

    // Listens to the log from now on and prints to out (a terminal when terminal is set). Throws
    // std::runtime_error naming the log file when it cannot be opened.
    RunConsole(std::ostream& out, Detail detail, const std::string& logFile = {},
               bool terminal = false);
    ~RunConsole();
    RunConsole(const RunConsole&) = delete;

    // Reports the world's scene loads from now on.
    void watch(World& world);
    // Once a frame: targets whose status changed since the last call.
    void frame(World& world);
    // A line a person needs (a file written, a summary); not shown with --quiet.
    void say(const std::string& line);
    // How far a long job is (0..1) and the part it is in. On a terminal a bar on the last line,
    // the lines said meanwhile above it; elsewhere a line when the part changes. Nothing with
    // --quiet or --verbose (the log says it all there).
    void progress(double fraction, const std::string& part);
    // Takes the bar off the terminal's last line, leaving the lines said.
    void endProgress();

private:
    void entry(const LogEntry& e);
    void clearBar();
    void redrawBar();

    std::ostream& out_;
    Detail detail_;
    bool terminal_ = false;
    bool barShown_ = false;
    std::string part_;
    std::string bar_;
    std::ofstream logFile_;
    int listener_ = 0;
    std::map<std::string, std::string> statuses_;
    Connection sceneLoads_;
};

} // namespace refit::host
