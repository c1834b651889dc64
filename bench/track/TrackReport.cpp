// The tracking report: runs the image tracker on the synthetic feed and compares what it reports
// with the poses the frames were drawn from.
//   refit_track_report [--width 640 --height 480] [--features orb|akaze] [--seconds 30]
//                      [--view rendered|warped]
// Prints one JSON object of figures: a visit of the specimen card, a still card (jitter), a
// moving one (filter lag), a covered one (recovery), frames without the card, the cost of a
// detection, and a floor card's visit with its poor stretch (statuses, overlay error). The view is
// drawn by the render device (a headless OpenGL context) unless --view warped asks for the CPU warp
// or no context can be made.

#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/scene/Reflection.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/core/utility.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace refit;
using namespace refit::ar;

namespace {

// Projects the target's corner points through the pose and the lens, distortion included, into
// pixels. The points keep the order of cornerPoints(), and cornerError relies on this when it
// pairs them with another set by index.
std::vector<cv::Point2f> corners(const PlanarTarget& target, const TargetPose& pose,
                                 const CameraIntrinsics& k) {
    std::vector<cv::Point2f> out;
    cv::projectPoints(target.cornerPoints(), pose.rodrigues(), pose.translation,
                      cv::Mat(k.matrix()), k.distortion, out);
    return out;
}

// Mean distance in pixels between corners of the same index. b must hold at least as many points
// as a, and a must not be empty, since the sum is divided by its size.
double cornerError(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += cv::norm(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// Takes its own copy, so sorting leaves the caller's series in frame order. The rank is rounded
// down with no interpolation: for 20 values p = 0.5 gives 0.5 * 19 = 9.5, so index 9, the tenth
// smallest, and p = 1.0 gives the largest. p must lie in 0 to 1.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// An empty series gives NAN, which compares false with everything, so in the lag search below a
// shift without samples can never become the best.
double mean(const std::vector<double>& v) {
    return v.empty() ? NAN
                     : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Standard deviation of corner positions over frames, averaged over corners (pixels).
double cornerJitter(const std::vector<std::vector<cv::Point2f>>& frames) {
    // A single frame would have a deviation of zero and read as a perfectly steady card.
    if (frames.size() < 2)
        return NAN;
    double total = 0;
    // Each frame must hold four corners; they are indexed without a check.
    for (std::size_t c = 0; c < 4; ++c) {
        cv::Point2d m(0, 0);
        for (const auto& f : frames)
            m += cv::Point2d(f[c]);
        m /= static_cast<double>(frames.size());
        double var = 0;
        // x and y go into one variance through the distance from the mean. A corner that
        // alternates between x = 100 and x = 102 has its mean at 101, a variance of 1 and so a
        // jitter of 1 px.
        for (const auto& f : frames)
            var += std::pow(cv::norm(cv::Point2d(f[c]) - m), 2);
        total += std::sqrt(var / static_cast<double>(frames.size()));
    }
    return total / 4;
}

struct Options {
    int width = 640, height = 480;
    FeatureKind features = FeatureKind::Orb;
    double seconds = 30;
    SyntheticDrawing drawing = SyntheticDrawing::Auto;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    // Arguments are read as option and value, so i moves by two and i + 1 is tested before argv[i
    // + 1] is read.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--width")
            o.width = std::stoi(v);
        else if (a == "--height")
            o.height = std::stoi(v);
        else if (a == "--features")
            o.features = v == "akaze" ? FeatureKind::Akaze : FeatureKind::Orb;
        else if (a == "--seconds")
            o.seconds = std::stod(v);
        else if (a == "--view" && (v == "rendered" || v == "warped"))
            o.drawing = v == "warped" ? SyntheticDrawing::Warp : SyntheticDrawing::Auto;
        else {
            // A --view with a value other than the two known ones also ends here, because its
            // branch tests name and value together.
            std::cerr << fmt::format("refit_track_report: unknown option {} {}\n", a, v);
            return 2;
        }
    }
    if (o.drawing == SyntheticDrawing::Auto) {
        try {
            // The device is asked for once before any scene, only to see whether it throws. A
            // failure is reported on stderr and the run goes on with the drawing still set to
            // Auto.
            GlDevice::instance();
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit_track_report: no render device ({}); the view is "
                                     "warped on the CPU\n",
                                     e.what());
        }
    }
    // Filled from the drawer the feed says it used, not from the option, since Auto can end up as
    // either.
    std::string view;
    // With OpenCV held to one thread, the times are those of one core and do not depend on how
    // many the machine has.
    cv::setNumThreads(1);
    Log::instance().setEcho(false); // stdout carries the JSON only
    registerPlatform(TypeRegistry::instance());
    AssetStore assets(REFIT_ASSETS_DIR);
    // The target's features must be of the same kind as those the tracker takes from the frames,
    // set in sync below; descriptors of different kinds cannot be matched.
    PlanarTarget target = loadTarget(assets, "specimen-card", o.features);
    CameraIntrinsics k = CameraIntrinsics::forResolution(o.width, o.height);
    // Frames are spaced in simulated time, 30 to the second. A slow machine therefore sees the
    // same sequence as a fast one, and only the measured milliseconds differ.
    const double dt = 1.0 / 30;
    TrackerSettings sync;
    // Without background detection a report does not depend on when another thread finishes, so
    // accuracy figures can be compared between runs.
    sync.detectInBackground = false;
    sync.features = o.features;

    // 1. A visit: moving, a hand, a dim spell, a look away; blur and noise.
    std::vector<double> transPct, rotDeg, cornerPx, detectMs, trackMs;
    int framesInView = 0, framesFound = 0, framesFoundOutOfView = 0;
    {
        SyntheticEffects fx;
        fx.shutterSeconds = 1.0 / 60;
        SyntheticCameraSource feed({syntheticCardOf(target)},
                                   SyntheticPath(SyntheticPath::Kind::Visit), k, fx);
        feed.setDrawing(o.drawing);
        ImageTracker tracker(k, sync);
        tracker.addTarget(target);
        CameraFrame frame;
        for (int n = 0; n * dt < o.seconds; ++n) {
            feed.read(n * dt, frame);
            view = feed.lastDrawer() == SyntheticDrawer::Renderer ? "rendered" : "warped";
            // The clock starts after the feed's read, so drawing the synthetic picture is not
            // charged to the tracker.
            auto start = std::chrono::steady_clock::now();
            const TargetReport& r = tracker.process(frame).front();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            auto truth = feed.truePose("specimen-card");
            std::vector<cv::Point2f> trueCorners = feed.trueCorners("specimen-card");
            // truth is tested first because all_of over an empty list of corners is true, which
            // would count a missing card as in view. The card is in view only when all four
            // corners lie inside the picture.
            bool inView = truth && std::all_of(trueCorners.begin(), trueCorners.end(), [&](auto p) {
                              return p.x >= 0 && p.y >= 0 && p.x < o.width && p.y < o.height;
                          });
            bool found = isFoundStatus(r.status);
            framesInView += inView;
            framesFound += found && inView;
            // Tests for no true pose rather than for not in view: a card that is partly outside
            // the picture may rightly be found, so it counts neither for nor against the tracker.
            framesFoundOutOfView += found && !truth;
            if (r.measured && truth && inView) {
                // The translation error is a share of the distance to the card: an error of 0.01
                // at a distance of 0.5 is 2 %.
                double distance = cv::norm(truth->translation);
                transPct.push_back(100 * cv::norm(r.rawPose.translation - truth->translation) /
                                   distance);
                rotDeg.push_back(rotationDifferenceDegrees(r.rawPose, *truth));
                // Uses the filtered pose, unlike the two errors above, so it shows what an overlay
                // drawn with this pose would be off by, filter lag included.
                cornerPx.push_back(cornerError(corners(target, r.pose, k), trueCorners));
            }
            // Every frame is timed, also those without the card, so the percentiles cover
            // searching as well as tracking.
            trackMs.push_back(ms);
        }
    }

    // 2. Still camera: jitter of the corners, raw and filtered; then the same in a dim, noisy
    // picture (exposure 0.5, noise sigma 8), where the filter earns its keep.
    auto stillJitter = [&](double noiseSigma, double exposure) {
        std::vector<std::vector<cv::Point2f>> rawCorners, filteredCorners;
        SyntheticEffects fx;
        fx.noiseSigma = noiseSigma;
        SyntheticCameraSource feed({syntheticCardOf(target)},
                                   SyntheticPath(SyntheticPath::Kind::Still), k, fx);
        feed.setDrawing(o.drawing);
        ImageTracker tracker(k, sync);
        tracker.addTarget(target);
        CameraFrame frame;
        for (int n = 0; n < 240; ++n) {
            feed.read(n * dt, frame);
            // The feed offers no exposure here, so the finished frame is darkened. The noise
            // already in it is scaled too, sigma 8 coming out near 4. The grey picture must be
            // made again from the darkened colour, or the two would disagree.
            if (exposure != 1) {
                frame.color.convertTo(frame.color, -1, exposure, 0);
                cv::cvtColor(frame.color, frame.gray, cv::COLOR_BGR2GRAY);
            }
            const TargetReport& r = tracker.process(frame).front();
            // The first 60 frames, two seconds, let the filter settle; up to 180 of the 240 are
            // left for the jitter.
            if (n >= 60 && r.measured) {
                rawCorners.push_back(corners(target, r.rawPose, k));
                filteredCorners.push_back(corners(target, r.pose, k));
            }
        }
        return std::pair{cornerJitter(rawCorners), cornerJitter(filteredCorners)};
    };
    const auto [jitterRaw, jitterFiltered] = stillJitter(3, 1);
    const auto [dimJitterRaw, dimJitterFiltered] = stillJitter(8, 0.5);

    // 3. Lag of the filter on a moving camera: the shift (frames) that best aligns the filtered
    // corners with the truth, and the error of raw and filtered.
    double lagFrames = 0, movingRaw = 0, movingFiltered = 0;
    {
        SyntheticCameraSource feed({syntheticCardOf(target)},
                                   SyntheticPath(SyntheticPath::Kind::Random, 3), k, {});
        feed.setDrawing(o.drawing);
        ImageTracker tracker(k, sync);
        tracker.addTarget(target);
        CameraFrame frame;
        std::vector<std::vector<cv::Point2f>> truth, filtered, measured;
        for (int n = 0; n < 450; ++n) {
            feed.read(n * dt, frame);
            const TargetReport& r = tracker.process(frame).front();
            auto t = feed.trueCorners("specimen-card");
            // The three lists grow and are emptied together, so one index is the same frame in
            // each.
            if (r.measured && t.size() == 4) {
                truth.push_back(t);
                filtered.push_back(corners(target, r.pose, k));
                measured.push_back(corners(target, r.rawPose, k));
            } else {
                // The lag search takes neighbouring entries for consecutive frames, so a gap must
                // not stay in the lists. What is measured in the end is the last unbroken run.
                truth.clear(), filtered.clear(), measured.clear();
            }
        }
        double best = 1e9;
        // Compares each filtered frame with the truth shift frames earlier: at shift 2, filtered
        // frame 10 meets true frame 8. Starting i at shift keeps the unsigned index from going
        // below zero. Shifts up to 8 cover about 0.27 s.
        for (int shift = 0; shift <= 8; ++shift) {
            std::vector<double> e;
            for (std::size_t i = static_cast<std::size_t>(shift); i < truth.size(); ++i)
                e.push_back(cornerError(filtered[i], truth[i - static_cast<std::size_t>(shift)]));
            // The strict comparison keeps the smaller shift on a tie.
            if (mean(e) < best)
                best = mean(e), lagFrames = shift;
        }
        // These errors are taken without any shift, so the filter's lag counts in full against the
        // filtered figure.
        std::vector<double> er, ef;
        for (std::size_t i = 0; i < truth.size(); ++i) {
            er.push_back(cornerError(measured[i], truth[i]));
            ef.push_back(cornerError(filtered[i], truth[i]));
        }
        movingRaw = mean(er);
        movingFiltered = mean(ef);
    }

    // 4. Recovery: the card wholly covered for a second; frames from uncovering until tracked
    // within 3 px again.
    int recoveryFrames = -1;
    // Stays -1 above if the card is not recovered before the feed ends, 80 frames after
    // uncovering.
    std::string coveredStatus;
    {
        SyntheticEffects fx;
        fx.coverFrom = 3;
        fx.coverTo = 4;
        SyntheticCameraSource feed({syntheticCardOf(target)},
                                   SyntheticPath(SyntheticPath::Kind::Still), k, fx);
        feed.setDrawing(o.drawing);
        ImageTracker tracker(k, sync);
        tracker.addTarget(target);
        CameraFrame frame;
        for (int n = 0; n < 200; ++n) {
            double t = n * dt;
            feed.read(t, frame);
            const TargetReport& r = tracker.process(frame).front();
            // Looks only at the last tenth of a second under cover, when the tracker has had time
            // to give the card up; the last of these frames decides.
            if (t >= 3.9 && t < 4)
                coveredStatus = trackingStatusName(r.status);
            // The test for a negative count keeps the first recovery only. The frame at t = 4
            // counts as 1, and the one at 4.1 s as lround(3) + 1 = 4; lround absorbs the rounding
            // error of n * dt.
            if (t >= 4 && recoveryFrames < 0 && r.status == TrackingStatus::Tracked &&
                cornerError(corners(target, r.pose, k), feed.trueCorners("specimen-card")) < 3)
                recoveryFrames = static_cast<int>(std::lround((t - 4) / dt)) + 1;
        }
    }

    // 5. False detections: frames of the floor alone, and of the floor card alone.
    int falseFrames = 0, emptyFrames = 0;
    {
        PlanarTarget floorCard = loadTarget(assets, "floor-card", o.features);
        for (int variant = 0; variant < 2; ++variant) {
            std::vector<SyntheticCard> cards;
            // Variant 0 leaves the list empty, so only the floor is seen. The floor card of
            // variant 1 is never added to the tracker, so any pose reported is false.
            if (variant == 1)
                cards.push_back(syntheticCardOf(floorCard));
            SyntheticCameraSource feed(cards, SyntheticPath(SyntheticPath::Kind::Random, 11), k,
                                       {});
            feed.setDrawing(o.drawing);
            ImageTracker tracker(k, sync);
            tracker.addTarget(target);
            CameraFrame frame;
            for (int n = 0; n < 300; ++n) {
                feed.read(n * dt, frame);
                const TargetReport& r = tracker.process(frame).front();
                ++emptyFrames;
                // Stricter than counting tracked frames: a Limited status is a false detection
                // too.
                falseFrames += r.status != TrackingStatus::NoPose;
            }
        }
    }

    // 7. The floor card's visit: the stretch of poor view (stepping back, 7 to 11 s) and how well
    // the content is placed while tracked and while limited.
    std::map<std::string, int> floorStatusFrames;
    std::vector<double> floorTrackedPx, floorLimitedPx;
    // Both stay -1 if no frame is Limited.
    double floorLimitedFrom = -1, floorLimitedTo = -1;
    {
        PlanarTarget floorCard = loadTarget(assets, "floor-card", o.features);
        SyntheticEffects fx;
        fx.shutterSeconds = 1.0 / 60;
        SyntheticCameraSource feed({syntheticCardOf(floorCard)},
                                   SyntheticPath(SyntheticPath::Kind::FloorVisit, 1,
                                                 SyntheticPath::FloorDistance,
                                                 SyntheticPath::FloorLookHeight),
                                   k, fx);
        feed.setDrawing(o.drawing);
        ImageTracker tracker(k, sync);
        tracker.addTarget(floorCard);
        CameraFrame frame;
        // The length is fixed and ignores --seconds, so that a short run still reaches the poor
        // stretch.
        for (int n = 0; n * dt < 30; ++n) {
            feed.read(n * dt, frame);
            const TargetReport& r = tracker.process(frame).front();
            ++floorStatusFrames[trackingStatusName(r.status)];
            std::vector<cv::Point2f> truth = feed.trueCorners("floor-card");
            // Skips the errors but not the status count above. cornerError would read past the end
            // of a shorter list.
            if (truth.size() != 4)
                continue;
            if (r.status == TrackingStatus::Tracked)
                floorTrackedPx.push_back(cornerError(corners(floorCard, r.pose, k), truth));
            if (r.status == TrackingStatus::Limited) {
                floorLimitedPx.push_back(cornerError(corners(floorCard, r.pose, k), truth));
                if (floorLimitedFrom < 0)
                    floorLimitedFrom = n * dt;
                // The end of the last limited frame, not its start: limited frames from n = 210 to
                // 329 give 7 to 11 s. The span may include frames of another status in between.
                floorLimitedTo = n * dt + dt;
            }
        }
    }
    std::string floorStatuses;
    for (const auto& [name, count] : floorStatusFrames)
        floorStatuses +=
            fmt::format("{}\"{}\": {}", floorStatuses.empty() ? "" : ", ", name, count);

    // 6. Cost on one core: a detection, and a tracked frame.
    {
        SyntheticCameraSource feed({syntheticCardOf(target)},
                                   SyntheticPath(SyntheticPath::Kind::Random, 5), k, {});
        feed.setDrawing(o.drawing);
        CameraFrame frame;
        for (int n = 0; n < 20; ++n) {
            // Half a second between frames gives twenty clearly different views over ten seconds
            // of the path.
            feed.read(n * 0.5, frame);
            auto start = std::chrono::steady_clock::now();
            // Called directly, without a tracker, so only the detection is timed and its result is
            // dropped. Whole frames are timed in the visit and printed as frame_ms.
            detectTargets(frame.gray, n, {&target}, {DetectionRequest{0}}, o.features,
                          sync.frameFeatures);
            detectMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    // Only finds with the card in view enter the share, so it cannot pass 100: 870 of 900 frames
    // give 96.7.
    double detectedShare = framesInView ? 100.0 * framesFound / framesInView : 0;
    // Doubled braces print as single ones. Arguments fill the placeholders by position, so a
    // figure added to the text needs its argument at the same place in the list. floorStatuses is
    // already JSON and goes inside its own braces.
    std::cout << fmt::format(
        "{{\"resolution\": \"{}x{}\", \"view\": \"{}\", \"features\": \"{}\", \"target_features\": "
        "{},\n"
        " \"visit\": {{\"frames_in_view\": {}, \"found_share_pct\": {:.1f}, "
        "\"found_without_card\": {},\n"
        "   \"translation_error_pct\": {{\"median\": {:.2f}, \"p95\": {:.2f}}},\n"
        "   \"rotation_error_deg\": {{\"median\": {:.2f}, \"p95\": {:.2f}}},\n"
        "   \"corner_error_px\": {{\"median\": {:.2f}, \"p95\": {:.2f}}},\n"
        "   \"frame_ms\": {{\"median\": {:.2f}, \"p95\": {:.2f}, \"max\": {:.2f}}}}},\n"
        " \"still_jitter_px\": {{\"raw\": {:.3f}, \"filtered\": {:.3f}}},\n"
        " \"still_jitter_dim_noisy_px\": {{\"raw\": {:.3f}, \"filtered\": {:.3f}}},\n"
        " \"moving\": {{\"lag_frames\": {}, \"raw_corner_error_px\": {:.2f}, "
        "\"filtered_corner_error_px\": {:.2f}}},\n"
        " \"covered\": {{\"status_while_covered\": \"{}\", \"recovery_frames\": {}}},\n"
        " \"false_detections\": {{\"frames\": {}, \"frames_with_a_pose\": {}}},\n"
        " \"detection_ms_one_core\": {{\"median\": {:.2f}, \"max\": {:.2f}}},\n"
        " \"floor_visit\": {{\"status_frames\": {{{}}}, \"limited_from_s\": {:.2f}, "
        "\"limited_to_s\": {:.2f},\n"
        "   \"tracked_corner_error_px\": {{\"median\": {:.2f}, \"p95\": {:.2f}}},\n"
        "   \"limited_corner_error_px\": {{\"median\": {:.2f}, \"p95\": {:.2f}}}}}}}\n",
        o.width, o.height, view, featureKindName(o.features), target.features.keypoints.size(),
        framesInView, detectedShare, framesFoundOutOfView, percentile(transPct, 0.5),
        percentile(transPct, 0.95), percentile(rotDeg, 0.5), percentile(rotDeg, 0.95),
        percentile(cornerPx, 0.5), percentile(cornerPx, 0.95), percentile(trackMs, 0.5),
        percentile(trackMs, 0.95), percentile(trackMs, 1.0), jitterRaw, jitterFiltered,
        dimJitterRaw, dimJitterFiltered, lagFrames, movingRaw, movingFiltered, coveredStatus,
        recoveryFrames, emptyFrames, falseFrames, percentile(detectMs, 0.5),
        percentile(detectMs, 1.0), floorStatuses, floorLimitedFrom, floorLimitedTo,
        percentile(floorTrackedPx, 0.5), percentile(floorTrackedPx, 0.95),
        percentile(floorLimitedPx, 0.5), percentile(floorLimitedPx, 0.95));
    return 0;
}
