// The bounds of `refit run`'s options: a frame time that never advances, a length that is not a
// number or a screen of gigabytes is refused before anything plays.

#include "refit/Run.h"

#include <fmt/format.h>

#include <cmath>

namespace refit::host {

namespace {
// One week, 604800 s.
constexpr double MaxSeconds = 7 * 24 * 3600.0;
constexpr float MaxDt = 1.0f;
constexpr double MinDpi = 20;
constexpr double MaxDpi = 2000;
} // namespace

// Tests run in order and the first failure is returned, so one message comes back even when
// several options are wrong. run prints it and exits with 2 before it makes a console, window or
// world.
std::string checkRunOptions(const RunOptions& o) {
    // isfinite is needed beside the bounds, because NaN compares false with both and would pass.
    if (!std::isfinite(o.dt) || o.dt <= 0 || o.dt > MaxDt)
        return fmt::format("--dt {}: expected a frame time above 0 and at most {} s", o.dt, MaxDt);
    if (!std::isfinite(o.seconds) || o.seconds < 0 || o.seconds > MaxSeconds)
        return fmt::format("--seconds {}: expected a length from 0 to {} s", o.seconds, MaxSeconds);
    if (o.width < MinScreenSide || o.width > MaxScreenSide)
        return fmt::format("--width {}: expected {} to {} pixels", o.width, MinScreenSide,
                           MaxScreenSide);
    if (o.height < MinScreenSide || o.height > MaxScreenSide)
        return fmt::format("--height {}: expected {} to {} pixels", o.height, MinScreenSide,
                           MaxScreenSide);
    // The side limits alone would let through 8192 by 8192, about 67 million pixels. The limit is
    // 33177600: 8192 by 4050 just fits, 8192 by 4051 does not.
    if (static_cast<long>(o.width) * o.height > MaxScreenPixels)
        return fmt::format("--width {} --height {}: at most {} pixels in all", o.width, o.height,
                           MaxScreenPixels);
    // 0 passes as the request for the display's density; 10 and -5 are both refused.
    if (!std::isfinite(o.dpi) || o.dpi < 0 || (o.dpi > 0 && (o.dpi < MinDpi || o.dpi > MaxDpi)))
        return fmt::format("--dpi {}: expected {} to {} dots per inch (0: the display's)", o.dpi,
                           MinDpi, MaxDpi);
    if (!std::isfinite(o.frameEvery) || o.frameEvery <= 0)
        return fmt::format("--frame-every {}: expected a number of seconds above 0", o.frameEvery);
    // Negative numbers pass, as they mean never. NaN would fail both comparisons in
    // emulateTracking and report the targets tracked at once.
    if (!std::isfinite(o.trackAfter))
        return fmt::format("--track-after {}: expected a number of seconds (-1: never)",
                           o.trackAfter);
    // installArCamera looks at the device first, so a file given with it would be ignored without
    // a word.
    if (!o.camera.empty() && !o.cameraFile.empty())
        return "--camera and --camera-file: give one camera, not both";
    if (o.syntheticPath != "visit" && o.syntheticPath != "random" && o.syntheticPath != "still")
        return fmt::format("--synthetic-path {}: expected visit, random or still", o.syntheticPath);
    return {};
}

} // namespace refit::host
