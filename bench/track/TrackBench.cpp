// Track/Frame/Tracked: one frame of optical-flow tracking with the pose, the target in view.
// Track/Frame/Detect: one detection (features of the frame, matching, robust homography).
// On the synthetic feed (drawn by the render device, a headless OpenGL context, when one can be
// made), one core, at 640x480 and 1280x720.
// Track/Synthetic/Rendered and Track/Synthetic/Warped: one picture of the synthetic feed with its
// effects, drawn by the render device and read back, or warped on the CPU.

#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlDevice.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

using namespace refit;
using namespace refit::ar;

namespace {

// The target is loaded on the first call and kept until the program ends, so the reference, and
// the pointer detectFrame takes from it, stay valid across benchmarks, and the loading is not
// repeated.
const PlanarTarget& shippedTarget() {
    static PlanarTarget target = [] {
        AssetStore assets(REFIT_ASSETS_DIR);
        return loadTarget(assets, "specimen-card");
    }();
    return target;
}

// Tries to make the device once and remembers the outcome. A std::exception turns into false, and
// later calls return that same answer without trying again.
bool renderDevice() {
    static bool made = [] {
        try {
            GlDevice::instance();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }();
    return made;
}

std::vector<CameraFrame> frames(int width, int height, int count) {
    // Called for its effect alone: the device is attempted before the feed is built, and a failure
    // does not stop the frames from being made.
    renderDevice();
    SyntheticCameraSource feed({syntheticCardOf(shippedTarget())},
                               SyntheticPath(SyntheticPath::Kind::Random, 2),
                               CameraIntrinsics::forResolution(width, height), {});
    std::vector<CameraFrame> out(static_cast<std::size_t>(count));
    // Frames lie 1/30 s apart from time 1.0, so the last of 60 is read at 1 + 59/30, about 2.97 s.
    for (int i = 0; i < count; ++i)
        feed.read(1.0 + i / 30.0, out[static_cast<std::size_t>(i)]);
    return out;
}

void trackedFrame(benchmark::State& state) {
    cv::setNumThreads(1);
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<CameraFrame> feed = frames(w, h, 60);
    TrackerSettings settings;
    settings.detectInBackground = false;
    // About a billion frames, more than a run gets through, so the redetection interval does not
    // come round inside the timed loop.
    settings.redetectFrames = 1 << 30;
    ImageTracker tracker(CameraIntrinsics::forResolution(w, h), settings);
    tracker.addTarget(shippedTarget());
    // Play forward and back so that the motion stays continuous; detect in the first frames.
    std::size_t i = 0;
    int direction = 1;
    std::int64_t index = 0;
    // Hands out the current frame, then moves on, turning at either end without repeating the end
    // frame: with 60 frames the positions run 58, 59, 58 and later 1, 0, 1. The index keeps rising
    // although pictures recur. The feed needs at least two frames, since with one the first step
    // would take i below zero.
    auto next = [&]() -> CameraFrame& {
        CameraFrame& f = feed[i];
        f.index = index++;
        if ((direction > 0 && i + 1 == feed.size()) || (direction < 0 && i == 0))
            direction = -direction;
        i = static_cast<std::size_t>(static_cast<long>(i) + direction);
        return f;
    };
    // These ten frames are untimed and give the tracker its chance to find the target before
    // measuring.
    for (int k = 0; k < 10; ++k)
        tracker.process(next());
    // After SkipWithError the timed loop below runs no iterations, so no return is needed here.
    if (tracker.reports().front().status != TrackingStatus::Tracked)
        state.SkipWithError("the target was not tracked");
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.process(next()));
}
BENCHMARK(trackedFrame)
    ->Name("Track/Frame/Tracked")
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

void detectFrame(benchmark::State& state) {
    cv::setNumThreads(1);
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<CameraFrame> feed = frames(w, h, 8);
    std::size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        DetectionResult r = detectTargets(feed[i].gray, 0, {&shippedTarget()},
                                          {DetectionRequest{0}}, FeatureKind::Orb, 1000);
        // Counts frames with at least one find, not the finds themselves. The counter divides this
        // by the iterations, so 6 such frames in 8 give 0.75.
        found += !r.found.empty();
        i = (i + 1) % feed.size();
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(detectFrame)
    ->Name("Track/Frame/Detect")
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

void syntheticFrame(benchmark::State& state, SyntheticDrawing drawing) {
    cv::setNumThreads(1);
    // Only the Auto drawing asks for a device; the Warp variant goes on without one.
    if (drawing == SyntheticDrawing::Auto && !renderDevice()) {
        state.SkipWithError("no render device");
        return;
    }
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SyntheticEffects fx;
    fx.shutterSeconds = 1.0 / 120;
    SyntheticCameraSource feed({syntheticCardOf(shippedTarget())},
                               SyntheticPath(SyntheticPath::Kind::Visit),
                               CameraIntrinsics::forResolution(w, h), fx);
    feed.setDrawing(drawing);
    CameraFrame frame;
    double t = 2;
    for (auto _ : state) {
        feed.read(t, frame);
        // Time moves on with each picture, so successive iterations read successive moments of the
        // path.
        t += 1.0 / 30;
    }
}
BENCHMARK_CAPTURE(syntheticFrame, rendered, SyntheticDrawing::Auto)
    ->Name("Track/Synthetic/Rendered")
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syntheticFrame, warped, SyntheticDrawing::Warp)
    ->Name("Track/Synthetic/Warped")
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
