// `refit run`: the exhibit from the project's first scene (see Run.h).

#include "refit/Command.h"
#include "refit/Run.h"

namespace refit::host {

// Binds each option to a field of one RunOptions and returns the subcommand with the action that
// runs it. Parsing happens after this function returns, so nothing here may read a parsed value.
// The action holds global by reference, so the caller must keep that object alive until the action
// has run.
Command addRunCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("run", "Play the exhibit from the project's first scene");
    // Shared, because CLI11 writes into these fields at parse time and the action reads them
    // later: its copy of the pointer keeps them alive after this function ends.
    auto o = std::make_shared<RunOptions>();
    cmd->add_option("target", o->target, "Project folder or scene (default: assets)");
    auto* seconds = cmd->add_option("--seconds", o->seconds,
                                    "How long to play (a window plays until it is closed)");
    cmd->add_option("--dt", o->dt, "Frame time of a headless run");
    cmd->add_option("--language", o->language,
                    "The visitor's language, such as en or fr (default: the project's)");
    cmd->add_flag("--headless", o->headless, "No window even when a display is there");
    cmd->add_flag("--fullscreen", o->fullscreen, "In a window: cover the whole screen");
    cmd->add_option("--log-file", o->logFile, "Write the engine's whole log into this file");
    cmd->add_option("--width", o->width, "Screen width");
    cmd->add_option("--height", o->height, "Screen height");
    cmd->add_option("--dpi", o->dpi,
                    "Screen density for the interface's size (default: the display's, headless "
                    "a tablet's)");
    cmd->add_option("--frames", o->framesDir, "Write frames as PNG here");
    cmd->add_option("--frame-every", o->frameEvery, "Seconds between written frames");
    cmd->add_option("--screenshot", o->screenshot, "The last frame shown as PNG");
    auto* trackAfter =
        cmd->add_option("--track-after", o->trackAfter,
                        "No camera: every target is found after this many seconds (-1: never)");
    cmd->add_option("--camera", o->camera, "The camera device (default: the first one found)");
    cmd->add_option("--camera-file", o->cameraFile, "A recorded video to track instead");
    cmd->add_option("--calibration", o->calibration, "The camera's OpenCV calibration YAML");
    cmd->add_option("--synthetic-path", o->syntheticPath,
                    "The synthetic view's path: visit, random or still");
    cmd->add_option("--visit", o->visit,
                    "Headless: the script of the visit to play and record (default: the "
                    "project's visit.json; --seconds plays the first scene instead)");
    auto* out = cmd->add_option("--out", o->out, "Headless: the folder of the visit's recording");
    // The {false} is CLI11's value for a flag that is present: giving --no-record stores false in
    // record. Together with --out it is a parse error, since there would be no recording to put in
    // that folder.
    cmd->add_flag("--no-record{false}", o->record,
                  "Headless: play the visit as the exhibit runs it, without recording it: "
                  "nothing is written but --frames and --screenshot; its frame times are printed")
        ->excludes(out);
    // The global options are copied when the action runs, since at registration they are not
    // parsed yet.
    return {cmd, [o, seconds, trackAfter, &global] {
                o->assets = global.assets;
                o->quiet = global.quiet;
                o->verbose = global.verbose;
                // The count tells a given option from a default of the same value: --seconds on
                // the command line keeps visitScriptOf from choosing the project's visit.json,
                // whatever number follows it.
                o->secondsGiven = seconds->count() > 0;
                o->trackAfterGiven = trackAfter->count() > 0;
                return run(*o);
            }};
}

} // namespace refit::host
