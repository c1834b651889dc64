#pragma once
// The image tracker over several targets: detections off the main thread when a target has no
// pose (and now and then while tracking, to refresh its points), optical-flow tracking of every
// target in every frame, and a report per target. process() runs on the main thread at the start
// of a frame: a detection's result is applied there only, carried from its frame to the current
// one by optical flow.

#include "platform/ar/cv/CameraFrame.h"
#include "platform/ar/cv/DetectionWorker.h"
#include "platform/ar/cv/TargetTracker.h"

#include <memory>

namespace refit::ar {

class ImageTracker {
public:
    explicit ImageTracker(CameraIntrinsics camera, TrackerSettings settings = {});
    ~ImageTracker();

    // Returns the target's index in reports().
    int addTarget(PlanarTarget target);
    std::size_t targetCount() const { return targets_.size(); }
    const PlanarTarget& target(int index) const {
        return *targets_[static_cast<std::size_t>(index)];
    }

    void setIntrinsics(const CameraIntrinsics& camera) { camera_ = camera; }
    const CameraIntrinsics& intrinsics() const { return camera_; }

    // Tracks one frame; the reports are in target order.
    const std::vector<TargetReport>& process(const CameraFrame& frame);
    // No picture this frame (the camera stalled): targets keep their pose until they time out.
    const std::vector<TargetReport>& missFrame(double time);
    // The camera is gone: every target loses its pose now.
    void loseAll();
    const std::vector<TargetReport>& reports() const { return reports_; }

    // Figures for the report tool.
    int detectionsApplied() const { return detectionsApplied_; }
    double lastDetectionSeconds() const { return lastDetectionSeconds_; }
    // Waits for the running detection, if any (benchmarks and shutdown).
    void finishDetection();

private:
    void applyDetection(DetectionResult result, const CameraFrame& frame);

    CameraIntrinsics camera_;
    TrackerSettings settings_;
    std::vector<std::unique_ptr<PlanarTarget>> targets_;
    std::vector<std::unique_ptr<TargetTracker>> trackers_;
    std::vector<TargetReport> reports_;
    std::unique_ptr<DetectionWorker> worker_;
    // The grey frame the running detection sees (shared with the worker), until its result is
    // carried to a later frame; older frames are not kept.
    cv::Mat detectionFrame_;
    std::int64_t detectionFrameIndex_ = -1;
    cv::Mat previous_;
    int detectionsApplied_ = 0;
    double lastDetectionSeconds_ = 0;
};

} // namespace refit::ar
