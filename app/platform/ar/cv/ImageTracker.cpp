#include "platform/ar/cv/ImageTracker.h"

#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <thread>
#include <utility>

namespace refit::ar {

ImageTracker::ImageTracker(CameraIntrinsics camera, TrackerSettings settings)
    : camera_(std::move(camera)), settings_(settings),
      worker_(std::make_unique<DetectionWorker>(settings.detectInBackground, settings.features,
                                                settings.frameFeatures)) {}

ImageTracker::~ImageTracker() {
    worker_.reset();
}

int ImageTracker::addTarget(PlanarTarget target) {
    targets_.push_back(std::make_shared<const PlanarTarget>(std::move(target)));
    trackers_.push_back(std::make_unique<TargetTracker>(*targets_.back(), settings_));
    reports_.emplace_back();
    serials_.push_back(nextSerial_++);
    giveWorkerTargets();
    return static_cast<int>(targets_.size()) - 1;
}

void ImageTracker::removeTarget(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= targets_.size())
        return;
    auto at = [index](auto& v) { return v.begin() + index; };
    // The tracker goes before its target: it refers to it.
    trackers_.erase(at(trackers_));
    targets_.erase(at(targets_));
    reports_.erase(at(reports_));
    serials_.erase(at(serials_));
    giveWorkerTargets();
    if (targets_.empty()) {
        // Nothing left to follow or search for: the frame buffers go too.
        previous_.clear();
        current_.clear();
        hasPrevious_ = false;
        detectionFrame_ = cv::Mat();
        detectionFrameIndex_ = -1;
    }
}

void ImageTracker::giveWorkerTargets() {
    worker_->setTargets({targets_.begin(), targets_.end()});
}

int ImageTracker::targetOfJob(int jobIndex) const {
    if (jobIndex < 0 || static_cast<std::size_t>(jobIndex) >= jobSerials_.size())
        return -1;
    auto it = std::find(serials_.begin(), serials_.end(),
                        jobSerials_[static_cast<std::size_t>(jobIndex)]);
    return it == serials_.end() ? -1 : static_cast<int>(it - serials_.begin());
}

namespace {
// A detection that saw a frame further back than this is not carried to the current one.
constexpr std::int64_t MaxDetectionAge = 12;
} // namespace

void ImageTracker::applyDetection(DetectionResult result, const CameraFrame& frame) {
    lastDetectionSeconds_ = result.seconds;
    const cv::Mat* then = result.frameIndex == detectionFrameIndex_ &&
                                  frame.index - result.frameIndex <= MaxDetectionAge
                              ? &detectionFrame_
                              : nullptr;
    for (int jobIndex : result.refuted)
        if (int index = targetOfJob(jobIndex); index >= 0)
            trackers_[static_cast<std::size_t>(index)]->refuted();
    for (Detection& d : result.found) {
        int index = targetOfJob(d.target);
        if (index < 0)
            continue;
        std::vector<cv::Point2f> card = std::move(d.cardPixels);
        std::vector<cv::Point2f> now = std::move(d.framePixels);
        if (result.frameIndex != frame.index) {
            // The detection saw an older frame: carry its points to this one.
            if (!then)
                continue;
            std::vector<cv::Point2f> next;
            std::vector<unsigned char> ok;
            std::vector<float> error;
            cv::calcOpticalFlowPyrLK(*then, currentPyramid(frame), now, next, ok, error,
                                     {FlowWindow, FlowWindow}, 4);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < next.size(); ++i)
                if (ok[i]) {
                    card[kept] = card[i];
                    now[kept] = next[i];
                    ++kept;
                }
            card.resize(kept);
            now.resize(kept);
        }
        if (card.size() < static_cast<std::size_t>(settings_.minInliers))
            continue;
        trackers_[static_cast<std::size_t>(index)]->detected(frame.gray, card, now);
        ++detectionsApplied_;
    }
    // The frame's buffer is kept for the next detection's copy.
    detectionFrameIndex_ = -1;
}

const std::vector<cv::Mat>& ImageTracker::currentPyramid(const CameraFrame& frame) {
    if (!currentBuilt_) {
        // Into the buffers of the pyramid before last, at the same size: no new allocation.
        cv::buildOpticalFlowPyramid(frame.gray, current_, {FlowWindow, FlowWindow}, FlowLevels,
                                    false);
        currentBuilt_ = true;
    }
    return current_;
}

const std::vector<TargetReport>& ImageTracker::process(const CameraFrame& frame) {
    // A frame numbered lower than the last comes from a new feed (the source was made again):
    // a running job saw the old one, and the targets' request counters count its frames.
    if (frame.index < lastFrameIndex_) {
        jobFromOldFeed_ = !worker_->idle();
        for (auto& t : trackers_)
            t->newFeed();
        detectionFrameIndex_ = -1;
        hasPrevious_ = false;
    }
    lastFrameIndex_ = frame.index;
    currentBuilt_ = false;
    // A picture of another size (a camera opened again at another resolution) follows nothing.
    if (hasPrevious_ && previous_.front().size() != frame.gray.size())
        hasPrevious_ = false;
    if (auto result = worker_->take()) {
        if (!std::exchange(jobFromOldFeed_, false))
            applyDetection(std::move(*result), frame);
    }
    // Optical flow follows the points on pyramids of the two frames: each frame's is built once
    // and kept for the next frame, instead of both being built again by every call.
    static const std::vector<cv::Mat> none;
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        bool flow = hasPrevious_ && trackers_[i]->needsFlow();
        trackers_[i]->track(flow ? previous_ : none, flow ? currentPyramid(frame) : none,
                            frame.gray, camera_, frame.time);
        reports_[i] = trackers_[i]->report();
    }
    // The next frame needs this one's pyramid only when points are followed into it.
    hasPrevious_ = std::any_of(trackers_.begin(), trackers_.end(),
                               [](const auto& t) { return !t->framePoints().empty(); });
    if (hasPrevious_) {
        currentPyramid(frame);
        std::swap(previous_, current_);
    }
    std::vector<DetectionRequest> wanted;
    for (std::size_t i = 0; i < trackers_.size(); ++i)
        if (trackers_[i]->wantsDetection(frame.index)) {
            DetectionRequest r;
            r.target = static_cast<int>(i);
            r.tracked = trackers_[i]->isFollowed();
            r.homography = trackers_[i]->homography();
            wanted.push_back(r);
        }
    if (!wanted.empty() && worker_->idle()) {
        // The worker reads its own copy (the source may reuse its buffers for the next frame),
        // made in the last job's buffer: an idle worker no longer holds it.
        ownBuffer(detectionFrame_);
        frame.gray.copyTo(detectionFrame_);
        if (worker_->submit(detectionFrame_, frame.index, wanted)) {
            jobSerials_ = serials_;
            ++detectionsSubmitted_;
            detectionFrameIndex_ = frame.index;
            for (const DetectionRequest& r : wanted)
                trackers_[static_cast<std::size_t>(r.target)]->detectionRequested(frame.index);
        }
    }
    return reports_;
}

const std::vector<TargetReport>& ImageTracker::missFrame(double time) {
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        trackers_[i]->miss(time);
        reports_[i] = trackers_[i]->report();
    }
    return reports_;
}

void ImageTracker::loseAll() {
    finishDetection();
    worker_->take();
    jobFromOldFeed_ = false;
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        trackers_[i]->lose();
        reports_[i] = trackers_[i]->report();
    }
    detectionFrameIndex_ = -1;
    hasPrevious_ = false;
}

void ImageTracker::finishDetection() {
    while (worker_->busy())
        std::this_thread::yield();
}

} // namespace refit::ar
