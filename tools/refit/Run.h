#pragma once
// `refit run`: plays a project from its first scene, in a window when a display is there and
// headless otherwise, writing what the screen shows to PNG files.

#include "platform/scene/World.h"

#include <string>

namespace refit {
class Screen;
}

namespace refit::host {

struct RunOptions {
    std::string target;        // project folder or scene; empty: the assets folder
    std::string language;      // --language: the visitor's language; empty: the project's
    std::string assets;        // --assets
    double seconds = 10;       // headless: how long to play
    bool secondsGiven = false; // in a window too (otherwise until the window closes)
    float dt = 1.0f / 30.0f;
    bool headless = false;   // even when a display is there
    bool fullscreen = false; // in a window: cover the primary monitor
    bool quiet = false;      // errors only
    bool verbose = false;    // the engine's whole log
    std::string logFile;     // the engine's whole log into this file
    int width = 1280;
    int height = 720;
    // --dpi: the screen's density for the UI's physical size; 0: the display's, else a tablet's.
    double dpi = 0;
    std::string framesDir; // write a frame every frameEvery seconds here
    double frameEvery = 1.0;
    std::string screenshot; // the last frame shown, as a PNG
    // The AR camera: a device (--camera), a recorded file (--camera-file) or, without them and
    // when no device is found, the synthetic view of the targets along a path.
    std::string camera;
    std::string cameraFile;
    std::string calibration;
    std::string syntheticPath = "visit";
    // --track-after: instead of any camera, every target is reported tracked after this many
    // seconds (negative: never), as the scene tests' timer did.
    double trackAfter = 1.0;
    bool trackAfterGiven = false;
    // Headless, a project plays its visit (assets/visit.json, a script of steps) unless
    // --seconds asks for a plain run; --visit names another script. The recording goes to out;
    // with record off the visit plays as the exhibit runs it, nothing written.
    std::string visit;
    std::string out = "refit-visit";
    bool record = true;
};

// The screen sizes the host renders (options and script steps alike): render targets of a larger
// screen take gigabytes.
inline constexpr int MinScreenSide = 16;
inline constexpr int MaxScreenSide = 8192;
inline constexpr long MaxScreenPixels = 7680L * 4320L;

// The verbose log's line once the first frame is on the screen (in a window: swapped in;
// headless: drawn to the end): what Exhibit/Start waits for.
inline constexpr const char* FirstFrameShown = "refit run: the first frame is shown";

// Installs the world's AR camera from the options (nothing with --track-after). synthetic: the
// synthetic view unless a device or file is named, even when a device is there.
void installArCamera(World& world, const RunOptions& options, bool synthetic = false);

class RunConsole;
// The visit script a headless run plays: --visit, or the project's visit.json when the target is
// a project and no --seconds was given; empty for a plain run.
std::string visitScriptOf(const RunOptions& options, const std::string& assetsRoot,
                          bool targetIsProject);
// Plays the visit script on the world and records it into options.out (see VisitRecorder.h),
// with its progress on the console; without options.record it plays and prints its frame times
// only. Returns the exit code: 2 for a broken script, 1 when the recording fails.
int playVisit(World& world, Screen& screen, RunConsole& console, const RunOptions& options,
              const std::string& scriptFile);

// What is wrong with the options ("--dt: expected ..."), or empty when they can be played.
std::string checkRunOptions(const RunOptions& options);

int run(const RunOptions& options);

} // namespace refit::host
