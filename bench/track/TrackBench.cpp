// Track/Frame/Tracked: one frame of optical-flow tracking with the pose, the target in view.
// Track/Frame/Detect: one detection (features of the frame, matching, robust homography).
// On the synthetic feed, one core, at 640x480 and 1280x720.

#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/assets/AssetStore.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

using namespace refit;
using namespace refit::ar;

namespace {

const PlanarTarget& shippedTarget() {
    static PlanarTarget target = [] {
        AssetStore assets(REFIT_ASSETS_DIR);
        return loadTarget(assets, "specimen-card");
    }();
    return target;
}

std::vector<CameraFrame> frames(int width, int height, int count) {
    SyntheticCameraSource feed({syntheticCardOf(shippedTarget())},
                               SyntheticPath(SyntheticPath::Kind::Random, 2),
                               CameraIntrinsics::forResolution(width, height), {});
    std::vector<CameraFrame> out(static_cast<std::size_t>(count));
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
    settings.redetectFrames = 1 << 30;
    ImageTracker tracker(CameraIntrinsics::forResolution(w, h), settings);
    tracker.addTarget(shippedTarget());
    // Play forward and back so that the motion stays continuous; detect in the first frames.
    std::size_t i = 0;
    int direction = 1;
    std::int64_t index = 0;
    auto next = [&]() -> CameraFrame& {
        CameraFrame& f = feed[i];
        f.index = index++;
        if ((direction > 0 && i + 1 == feed.size()) || (direction < 0 && i == 0))
            direction = -direction;
        i = static_cast<std::size_t>(static_cast<long>(i) + direction);
        return f;
    };
    for (int k = 0; k < 10; ++k)
        tracker.process(next());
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

} // namespace

BENCHMARK_MAIN();
