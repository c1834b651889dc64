// `refit check PROJECT`: every file of a project loaded without running it; problems to stdout,
// one line each, exit 1 when there is an error.

#include "refit/Command.h"

#include "check/ProjectCheck.h"
#include "platform/core/Log.h"

#include <fmt/format.h>

#include <iostream>

namespace refit::host {

Command addCheckCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("check", "Load every file of a project without running it and "
                                            "report each problem with its file and location");
    // CLI11 writes into these two values during parsing, after this function has returned. The
    // lambda's copies of the pointers keep them alive until the command runs.
    auto project = std::make_shared<std::string>("assets");
    auto errorsOnly = std::make_shared<bool>(false);
    cmd->add_flag("--no-warnings", *errorsOnly, "Report errors only");
    cmd->add_option("project", *project, "The project folder");
    // global is held by reference, so the caller must keep it alive until run has been called.
    return {cmd, [project, errorsOnly, &global] {
                // Narrows the echo that runCommandLine turned on for a run without --quiet: here
                // the log shows only with --verbose.
                Log::instance().setEcho(global.verbose);
                check::Report report = check::checkProject(*project);
                bool showWarnings = !*errorsOnly && !global.quiet;
                for (const auto& f : report.findings)
                    if (f.error || showWarnings)
                        std::cout << fmt::format("{}: {}: {}\n", f.file,
                                                 f.error ? "error" : "warning", f.text);
                if (!global.quiet)
                    std::cout << fmt::format("refit check: {}: {} files, {} errors, {} warnings\n",
                                             *project, report.filesChecked, report.errors(),
                                             report.warnings());
                // Warnings alone do not fail the check: 0 errors and 5 warnings return 0.
                return report.errors() > 0 ? 1 : 0;
            }};
}

} // namespace refit::host
