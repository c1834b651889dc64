#pragma once
// One target's tracking between detections: its points followed from frame to frame by
// pyramidal optical flow, a robust homography over them, the pose by PnP from the card's printed
// size, One Euro smoothing of the pose, and the status with hysteresis (a single bad frame does
// not change it).

#include "platform/ar/TrackingStatus.h"
#include "platform/ar/cv/CameraIntrinsics.h"
#include "platform/ar/cv/OneEuroFilter.h"
#include "platform/ar/cv/PlanarTarget.h"
#include "platform/ar/cv/TargetPose.h"

#include <array>
#include <cstdint>
#include <vector>

namespace refit::ar {

struct TrackerSettings {
    FeatureKind features = FeatureKind::Orb;
    bool detectInBackground = true;
    int frameFeatures = 1000;
    int goodInliers = 25;         // a measurement this strong counts as tracked
    int minInliers = 10;          // below this the frame gave no measurement
    int confirmFrames = 2;        // good frames after a detection before tracked
    int limitedFrames = 6;        // poor frames in a row before limited
    int recoverFrames = 3;        // good frames in a row to leave limited
    int missFrames = 3;           // frames without a measurement before extended-tracked
    double extendedSeconds = 2.0; // extended-tracked, then no-pose
    double maxViewAngle = 72;     // degrees from the card's normal; beyond, the pose is poor
    int redetectFrames = 20;      // a fresh detection this often while tracking (drift check)
    int trackedPoints = 160;      // corners followed per target
    double driftPixels = 1.0;     // a detection this far from the tracked outline restarts it
    // One Euro filter of the card's corners in the picture (pixels); the pose is solved again
    // from the filtered corners.
    double minCutoff = 0.8, beta = 0.3, derivativeCutoff = 3.0;
    bool filter = true;
};

struct TargetReport {
    TrackingStatus status = TrackingStatus::NoPose;
    bool hasPose = false;
    TargetPose pose;    // filtered
    TargetPose rawPose; // this frame's measurement, when measured
    bool measured = false;
    int inliers = 0;
    int points = 0;
};

class TargetTracker {
public:
    TargetTracker(const PlanarTarget& target, const TrackerSettings& settings);

    // A detection in the current frame (its points already carried to it): when the target has
    // no pose, or the detection says the tracked one drifted, the tracker starts again from it
    // with fresh corners of the current frame.
    void detected(const cv::Mat& gray, const std::vector<cv::Point2f>& cardPixels,
                  const std::vector<cv::Point2f>& framePixels);
    // Follows the points from the previous frame to the current one and updates pose and status.
    // The frames come as optical-flow pyramids (cv::buildOpticalFlowPyramid, a window of 21 px,
    // 3 levels or more); with no previous one the points stay where they are.
    void track(const std::vector<cv::Mat>& previous, const std::vector<cv::Mat>& current,
               const cv::Mat& currentGray, const CameraIntrinsics& camera, double time);
    // Whether track() follows points from the previous frame (it has some not seeded in this one).
    bool needsFlow() const { return !seeded_ && !framePixels_.empty(); }
    // A check found that the card is not where the points say: they are dropped.
    void refuted();
    // The camera gave no picture: nothing is seen.
    void miss(double time);
    void lose();

    const TargetReport& report() const { return report_; }
    bool wantsDetection(std::int64_t frame) const;
    void detectionRequested(std::int64_t frame) {
        lastRequest_ = frame;
        checkSoon_ = false;
    }
    // The frames are numbered afresh (a new feed): the last request's number means nothing now.
    void newFeed() { lastRequest_ = -1000000; }
    const std::vector<cv::Point2f>& framePoints() const { return framePixels_; }
    // The homography the target is followed under, when it is.
    bool isFollowed() const;
    const cv::Matx33d& homography() const { return homography_; }
    const PlanarTarget& target() const { return target_; }

private:
    enum class Quality { None, Poor, Good };
    bool measure(const CameraIntrinsics& camera);
    // Adds strong corners of the frame inside the card's outline under the homography, away from
    // the points already followed; their card positions come from the homography, so that new
    // points agree with the old ones.
    void addCorners(const cv::Mat& gray, const cv::Matx33d& homography, std::size_t wanted);
    void updateStatus(Quality quality, double time);
    void filterPose(const TargetPose& raw, double time);

    const PlanarTarget& target_;
    const TrackerSettings& settings_;
    std::vector<cv::Point2f> cardPixels_, framePixels_;
    bool seeded_ = false;
    cv::Matx33d homography_ = cv::Matx33d::eye();
    bool hasHomography_ = false;
    TargetReport report_;
    int goodRun_ = 0, poorRun_ = 0, missRun_ = 0;
    double lastSeen_ = 0;
    std::int64_t lastRequest_ = -1000000;
    // Newly tracked: the first detection may have seen only part of the card coming into view.
    bool checkSoon_ = false;
    std::array<OneEuroFilter, 8> filters_;
    const CameraIntrinsics* camera_ = nullptr;
};

} // namespace refit::ar
