#pragma once
// The host's subcommands: each one adds itself to the command line in its own file and runs once
// the line is parsed. main.cpp lists them; a new subcommand is a new file and one line there.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace refit::host {

// Options every subcommand shares, filled before a subcommand runs.
struct GlobalOptions {
    std::string assets;   // --assets: the assets folder; empty: found from the target
    bool quiet = false;   // --quiet: errors only
    bool verbose = false; // --verbose: the engine's full log on the console
};

// A subcommand once added: its parser and what runs it, returning the process's exit code
// (0 done, 1 failed, 2 usage or input error, 3 a check found differences).
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

using AddCommand = Command (*)(CLI::App& app, const GlobalOptions& global);

Command addPlayCommand(CLI::App& app, const GlobalOptions& global);
Command addRunCommand(CLI::App& app, const GlobalOptions& global);
Command addGenerateSpecimenCommand(CLI::App& app, const GlobalOptions& global);
Command addVideoDataCommand(CLI::App& app, const GlobalOptions& global);
Command addCaptureMarkersCommand(CLI::App& app, const GlobalOptions& global);
Command addCheckCommand(CLI::App& app, const GlobalOptions& global);
Command addSchemaCommand(CLI::App& app, const GlobalOptions& global);
Command addMakeTargetCommand(CLI::App& app, const GlobalOptions& global);
Command addImportSpecimenCommand(CLI::App& app, const GlobalOptions& global);
Command addMakeTitleModelCommand(CLI::App& app, const GlobalOptions& global);
Command addMakeClipsCommand(CLI::App& app, const GlobalOptions& global);

// Parses the command line and runs the chosen subcommand: usage errors exit 2 with a short usage
// line on stderr and, for a mistyped subcommand or flag, the nearest known one.
int runCommandLine(int argc, char** argv, std::initializer_list<AddCommand> commands);

} // namespace refit::host
