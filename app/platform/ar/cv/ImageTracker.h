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
    // Drops a target with its tracking state; the targets after it move down one index. A
    // detection running meanwhile still finishes, but nothing it found of this target is ever
    // applied, and what it found of the others reaches them at their new indices.
    void removeTarget(int index);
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
    int detectionsSubmitted() const { return detectionsSubmitted_; }
    double lastDetectionSeconds() const { return lastDetectionSeconds_; }
    // Waits for the running detection, if any (benchmarks and shutdown).
    void finishDetection();

private:
    void applyDetection(DetectionResult result, const CameraFrame& frame);
    // The current index of the target a job knew by this index; -1 when it has been removed.
    int targetOfJob(int jobIndex) const;
    void giveWorkerTargets();

    CameraIntrinsics camera_;
    TrackerSettings settings_;
    std::vector<std::shared_ptr<const PlanarTarget>> targets_;
    std::vector<std::unique_ptr<TargetTracker>> trackers_;
    std::vector<TargetReport> reports_;
    // Each target's serial number, never reused: a job's indices are mapped back through the
    // serials of the targets as they stood when it was submitted.
    std::vector<std::uint64_t> serials_;
    std::vector<std::uint64_t> jobSerials_;
    std::uint64_t nextSerial_ = 0;
    // The last frame processed: a frame numbered lower comes from a new feed.
    std::int64_t lastFrameIndex_ = -1;
    bool jobFromOldFeed_ = false;
    std::unique_ptr<DetectionWorker> worker_;
    // The current frame's optical-flow pyramid, built when first needed in a frame.
    const std::vector<cv::Mat>& currentPyramid(const CameraFrame& frame);

    // A copy of the grey frame the running detection sees (shared with the worker), until its
    // result is carried to a later frame; its buffer is reused by the next detection.
    cv::Mat detectionFrame_;
    std::int64_t detectionFrameIndex_ = -1;
    // The pyramids of the last frame and of the current one; they swap every frame, so their
    // buffers are reused. The last frame's is kept only when points were followed into it.
    // Levels: 4 for carrying a detection's points, the targets' tracking uses 3 of them.
    static constexpr int FlowWindow = 21, FlowLevels = 4;
    std::vector<cv::Mat> previous_, current_;
    bool hasPrevious_ = false;
    bool currentBuilt_ = false;
    int detectionsApplied_ = 0;
    int detectionsSubmitted_ = 0;
    double lastDetectionSeconds_ = 0;
};

} // namespace refit::ar
