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
            cv::calcOpticalFlowPyrLK(*then, frame.gray, now, next, ok, error, {21, 21}, 4);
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
    detectionFrame_ = cv::Mat();
    detectionFrameIndex_ = -1;
}

const std::vector<TargetReport>& ImageTracker::process(const CameraFrame& frame) {
    // A frame numbered lower than the last comes from a new feed (the source was made again):
    // a running job saw the old one, and the targets' request counters count its frames.
    if (frame.index < lastFrameIndex_) {
        jobFromOldFeed_ = !worker_->idle();
        for (auto& t : trackers_)
            t->newFeed();
        detectionFrame_ = cv::Mat();
        detectionFrameIndex_ = -1;
        previous_ = cv::Mat();
    }
    lastFrameIndex_ = frame.index;
    if (auto result = worker_->take()) {
        if (!std::exchange(jobFromOldFeed_, false))
            applyDetection(std::move(*result), frame);
    }
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        trackers_[i]->track(previous_, frame.gray, camera_, frame.time);
        reports_[i] = trackers_[i]->report();
    }
    // A source may reuse its buffers for the next frame: keep a copy, never written to after.
    cv::Mat kept = frame.gray.clone();
    previous_ = kept;
    std::vector<DetectionRequest> wanted;
    for (std::size_t i = 0; i < trackers_.size(); ++i)
        if (trackers_[i]->wantsDetection(frame.index)) {
            DetectionRequest r;
            r.target = static_cast<int>(i);
            r.tracked = trackers_[i]->isFollowed();
            r.homography = trackers_[i]->homography();
            wanted.push_back(r);
        }
    if (!wanted.empty() && !worker_->busy() && worker_->submit(kept, frame.index, wanted)) {
        jobSerials_ = serials_;
        ++detectionsSubmitted_;
        detectionFrame_ = kept;
        detectionFrameIndex_ = frame.index;
        for (const DetectionRequest& r : wanted)
            trackers_[static_cast<std::size_t>(r.target)]->detectionRequested(frame.index);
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
    detectionFrame_ = cv::Mat();
    detectionFrameIndex_ = -1;
    previous_ = cv::Mat();
}

void ImageTracker::finishDetection() {
    while (worker_->busy())
        std::this_thread::yield();
}

} // namespace refit::ar
