#pragma once
// Finds targets in a camera frame from scratch: features of the frame matched against each
// target's, a robust homography, checks that the card's outline is plausible. Runs on a thread
// of its own so that a detection never stalls a rendered frame; one job at a time. In
// synchronous mode the job runs at submission instead (deterministic runs).

#include "platform/ar/cv/PlanarTarget.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace refit::ar {

struct Detection {
    int target = -1;
    cv::Matx33d homography; // card pixels to frame pixels
    std::vector<cv::Point2f> cardPixels;
    std::vector<cv::Point2f> framePixels;
};

struct DetectionResult {
    std::int64_t frameIndex = -1;
    std::vector<Detection> found;
    // Tracked targets whose picture could not be aligned with the frame: the track is wrong.
    std::vector<int> refuted;
    double seconds = 0; // time the job took
};

// A target to look for, with the homography it is tracked under when it is (then the job only
// measures it again precisely, to catch drift).
struct DetectionRequest {
    int target = -1;
    bool tracked = false;
    cv::Matx33d homography = cv::Matx33d::eye();
};

// One detection over a frame (what the worker runs).
DetectionResult detectTargets(const cv::Mat& gray, std::int64_t frameIndex,
                              const std::vector<const PlanarTarget*>& targets,
                              const std::vector<DetectionRequest>& wanted, FeatureKind kind,
                              int maxFeatures);

// Whether a homography puts the card's outline in the frame as a camera could see it: convex,
// not mirrored, not tiny, not a sliver.
bool plausibleOutline(const cv::Matx33d& homography, const PlanarTarget& target, cv::Size frame);

// Precise correspondences under an approximate homography: the card's picture is warped into
// the frame by it, strong corners of the warped picture are followed by optical flow onto the
// frame, and the homography is fitted again; twice. Empty when the card does not align.
Detection refineDetection(const cv::Mat& gray, const PlanarTarget& target,
                          const cv::Matx33d& homography, int points = 160);

class DetectionWorker {
public:
    DetectionWorker(bool background, FeatureKind kind, int maxFeatures = 1000);
    ~DetectionWorker();
    DetectionWorker(const DetectionWorker&) = delete;

    // The targets a job looks among: a request's target is an index into this list as it stood
    // when the job was submitted. A running job keeps its own share of the targets it reads, so
    // the list may change (a target removed) while it runs.
    void setTargets(std::vector<std::shared_ptr<const PlanarTarget>> targets);
    bool busy() const;
    // Whether a job may be submitted now: none pending or running, and no result left untaken.
    bool idle() const;
    // Starts a job over a frame for the wanted targets; false when one is still running. The
    // frame's pixels are shared with the job, not copied: they must stay as they are until its
    // result has been taken.
    bool submit(const cv::Mat& gray, std::int64_t frameIndex, std::vector<DetectionRequest> wanted);
    // The finished job's result, once.
    std::optional<DetectionResult> take();

private:
    void run();
    bool background_;
    FeatureKind kind_;
    int maxFeatures_;
    std::vector<std::shared_ptr<const PlanarTarget>> targets_;
    std::vector<std::shared_ptr<const PlanarTarget>>
        jobTargets_; // the list as the job was given it
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool pending_ = false;
    bool running_ = false;
    cv::Mat gray_;
    std::int64_t frameIndex_ = -1;
    std::vector<DetectionRequest> wanted_;
    std::optional<DetectionResult> result_;
    std::thread thread_;
};

} // namespace refit::ar
