#pragma once
// `refit run`: plays a project from its first scene, in a window when a display is there and
// headless otherwise, writing what the screen shows to PNG files.

#include <string>

namespace refit::host {

struct RunOptions {
    std::string target;        // project folder or scene; empty: the assets folder
    std::string assets;        // --assets
    double seconds = 10;       // headless: how long to play
    bool secondsGiven = false; // in a window too (otherwise until the window closes)
    float dt = 1.0f / 30.0f;
    bool headless = false; // even when a display is there
    int width = 1280;
    int height = 720;
    std::string framesDir; // headless: write a frame every frameEvery seconds here
    double frameEvery = 1.0;
    std::string screenshot; // headless: the last frame as a PNG
    // Desktop emulation of the tracker: every target is reported tracked after this many
    // seconds (negative: never).
    double trackAfter = 1.0;
};

// The screen sizes the host renders (options and script steps alike): render targets of a larger
// screen take gigabytes.
inline constexpr int MinScreenSide = 16;
inline constexpr int MaxScreenSide = 8192;
inline constexpr long MaxScreenPixels = 7680L * 4320L;

// What is wrong with the options ("--dt: expected ..."), or empty when they can be played.
std::string checkRunOptions(const RunOptions& options);

int run(const RunOptions& options);

} // namespace refit::host
