/*
 * Locates flat cards in a grey frame and passes the results between threads. A request already
 * tracked goes straight to refineDetection, which starts from the homography it carries; the
 * others are matched by descriptors first and refined afterwards. In both cases plausibleOutline
 * checks the geometry before a detection is reported. DetectionWorker wraps this in a single job
 * slot: submit fills it, run empties it and stores a result, and take must collect that result
 * before another job is accepted. In background mode one mutex guards the slot, and it is released
 * while the detection computes.
 */
#include "platform/ar/cv/DetectionWorker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <chrono>

namespace refit::ar {

bool plausibleOutline(const cv::Matx33d& h, const PlanarTarget& target, cv::Size frame) {
    std::vector<cv::Point2f> corners;
    cv::perspectiveTransform(target.cornerPixels(), corners, cv::Mat(h));
    double area = cv::contourArea(corners, true);
    // The area is signed, so a mirrored outline comes out negative and fails here; the negated
    // comparison rejects NaN as well. In a 640x480 frame the area must exceed about 1229 pixels.
    if (!(area > 0.004 * frame.area()) || !cv::isContourConvex(corners))
        return false;
    for (int i = 0; i < 4; ++i) {
        cv::Point2f a = corners[i], b = corners[(i + 1) % 4];
        if (cv::norm(a - b) < 12)
            return false;
        // Corners may lie outside the frame, as a card can be partly out of view, but not by
        // several frame sizes.
        if (std::abs(a.x) > 4 * frame.width || std::abs(a.y) > 4 * frame.height)
            return false;
    }
    // A card seen almost edge-on gives no trustworthy pose: compare the outline's area with the
    // square of its longest side.
    double longest = 0;
    for (int i = 0; i < 4; ++i)
        longest = std::max(longest, cv::norm(corners[i] - corners[(i + 1) % 4]));
    // With a longest side of 200 pixels the area must exceed 2400, so a rectangle that long has to
    // be more than 12 pixels high.
    return area > 0.06 * longest * longest;
}

Detection refineDetection(const cv::Mat& gray, const PlanarTarget& target,
                          const cv::Matx33d& homography, int points) {
    Detection d;
    cv::Matx33d h = homography;
    // The second pass warps with the homography fitted by the first, so the flow starts closer to
    // its goal. A failure in either pass returns an empty detection, even if the first one
    // succeeded.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<cv::Point2f> outline;
        std::vector<cv::Point2f> inset = target.cornerPixels();
        cv::Point2f centre = (inset[0] + inset[2]) * 0.5f;
        // Pulls the outline in by 4% so that corners are not picked on the card's own border: a
        // card 1000 pixels wide loses 20 at each side.
        for (cv::Point2f& p : inset)
            p = centre + (p - centre) * 0.96f;
        cv::perspectiveTransform(inset, outline, cv::Mat(h));
        std::vector<cv::Point> polygon;
        for (const cv::Point2f& p : outline)
            polygon.emplace_back(cvRound(p.x), cvRound(p.y));
        // Clipping to the frame keeps the region below valid when the card is partly out of view.
        cv::Rect box = cv::boundingRect(polygon) & cv::Rect(0, 0, gray.cols, gray.rows);
        if (box.area() < 400)
            return {};
        // The card as it would look under h, over the part of the frame it covers.
        cv::Matx33d shift{1, 0, -static_cast<double>(box.x), 0, 1, -static_cast<double>(box.y), 0,
                          0, 1};
        cv::Mat warped;
        // shift * h takes card pixels to pixels of the box, so the warped picture and the frame
        // region share one coordinate system.
        cv::warpPerspective(target.gray, warped, cv::Mat(shift * h), box.size(), cv::INTER_AREA,
                            cv::BORDER_CONSTANT, 0);
        cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
        for (cv::Point& p : polygon)
            p -= box.tl();
        cv::fillConvexPoly(mask, polygon, 255);
        // Match the frame's exposure, which optical flow is sensitive to.
        cv::Mat frameRoi = gray(box);
        cv::Scalar mw, sw, mf, sf;
        cv::meanStdDev(warped, mw, sw, mask);
        cv::meanStdDev(frameRoi, mf, sf, mask);
        // A nearly uniform picture has nothing to follow, and its deviation is the divisor of the
        // gain below.
        if (sw[0] < 1 || sf[0] < 1)
            return {};
        // Gives the warped card the frame's mean and deviation. With 100 and 40 on the card
        // against 80 and 20 in the frame, the gain is 0.5 and the offset 30, so 100 becomes 80 and
        // 140 becomes 100.
        warped.convertTo(warped, -1, sf[0] / sw[0], mf[0] - mw[0] * sf[0] / sw[0]);
        std::vector<cv::Point2f> from;
        cv::goodFeaturesToTrack(warped, from, points, 0.02, 8, mask, 5);
        if (from.size() < 12)
            return {};
        std::vector<cv::Point2f> to;
        std::vector<unsigned char> ok;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(warped, frameRoi, from, to, ok, error, {15, 15}, 2,
                                 {cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.02});
        // Corners are found in box pixels; this inverse returns them to card pixels, while the
        // followed points only need the box's origin added to become frame pixels.
        cv::Matx33d back = (shift * h).inv();
        std::vector<cv::Point2f> fromCard, toFrame, good;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (ok[i])
                good.push_back(from[i]), toFrame.push_back(to[i] + cv::Point2f(box.tl()));
        if (good.size() < 12)
            return {};
        cv::perspectiveTransform(good, fromCard, cv::Mat(back));
        std::vector<unsigned char> inliers;
        cv::Mat fitted =
            cv::findHomography(fromCard, toFrame, cv::RANSAC, 2.0, inliers, 500, 0.995);
        if (fitted.empty())
            return {};
        h = cv::Matx33d(fitted);
        // Only the last pass's inliers are kept, so the points agree with the homography returned.
        d.cardPixels.clear();
        d.framePixels.clear();
        for (std::size_t i = 0; i < inliers.size(); ++i)
            if (inliers[i]) {
                d.cardPixels.push_back(fromCard[i]);
                d.framePixels.push_back(toFrame[i]);
            }
    }
    d.homography = h;
    return d;
}

DetectionResult detectTargets(const cv::Mat& gray, std::int64_t frameIndex,
                              const std::vector<const PlanarTarget*>& targets,
                              const std::vector<DetectionRequest>& wanted, FeatureKind kind,
                              int maxFeatures) {
    auto start = std::chrono::steady_clock::now();
    DetectionResult result;
    result.frameIndex = frameIndex;
    // Tracked targets need no frame features. An empty refinement has no points, so the count test
    // fails before its unset homography is looked at, and the target is reported as refuted.
    for (const DetectionRequest& r : wanted)
        if (r.tracked) {
            Detection d =
                refineDetection(gray, *targets[static_cast<std::size_t>(r.target)], r.homography);
            d.target = r.target;
            if (d.cardPixels.size() >= 15 &&
                plausibleOutline(d.homography, *targets[static_cast<std::size_t>(r.target)],
                                 gray.size()))
                result.found.push_back(std::move(d));
            else
                result.refuted.push_back(r.target);
        }
    bool anyUntracked = std::any_of(wanted.begin(), wanted.end(),
                                    [](const DetectionRequest& r) { return !r.tracked; });
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    // Frame features are computed at most once per job and shared by all the untracked requests; a
    // job with only tracked ones skips this cost.
    if (anyUntracked)
        makeFrameDetector(kind, maxFeatures)
            ->detectAndCompute(gray, cv::noArray(), keypoints, descriptors);
    if (keypoints.size() >= 12) {
        cv::BFMatcher matcher(cv::NORM_HAMMING);
        for (const DetectionRequest& request : wanted) {
            if (request.tracked)
                continue;
            int index = request.target;
            const PlanarTarget& target = *targets[static_cast<std::size_t>(index)];
            if (target.features.descriptors.empty())
                continue;
            std::vector<std::vector<cv::DMatch>> knn;
            // The frame is the query side and the target the train side, which decides the
            // keypoint list each index refers to below.
            matcher.knnMatch(descriptors, target.features.descriptors, knn, 2);
            std::vector<cv::Point2f> card, frame;
            // A match counts only when clearly better than the runner-up: distances 40 and 60
            // pass, since 40 is below 48, while 50 and 60 do not. A target with a single
            // descriptor yields no second neighbour, hence the size test.
            for (const auto& m : knn)
                if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) {
                    card.push_back(target.features.keypoints[m[0].trainIdx].pt);
                    frame.push_back(keypoints[m[0].queryIdx].pt);
                }
            if (card.size() < 12)
                continue;
            std::vector<unsigned char> inlierMask;
            cv::Mat h = cv::findHomography(card, frame, cv::RANSAC, 4.0, inlierMask, 2000, 0.995);
            if (h.empty())
                continue;
            Detection d;
            d.target = index;
            d.homography = cv::Matx33d(h);
            for (std::size_t i = 0; i < card.size(); ++i)
                if (inlierMask[i]) {
                    d.cardPixels.push_back(card[i]);
                    d.framePixels.push_back(frame[i]);
                }
            auto inliers = d.cardPixels.size();
            // Both limits apply: of 200 matches at least 40 must be inliers, while of 60 the floor
            // of 15 decides.
            if (inliers < 15 || inliers < card.size() / 5 ||
                !plausibleOutline(d.homography, target, gray.size()))
                continue;
            // Refinement is optional here: if it fails, the coarse detection from the matches is
            // still reported, unlike for a tracked target.
            Detection refined = refineDetection(gray, target, d.homography);
            if (refined.cardPixels.size() >= 15 &&
                plausibleOutline(refined.homography, target, gray.size())) {
                refined.target = index;
                d = std::move(refined);
            }
            result.found.push_back(std::move(d));
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

DetectionWorker::DetectionWorker(bool background, FeatureKind kind, int maxFeatures)
    : background_(background), kind_(kind), maxFeatures_(maxFeatures) {
    if (background_)
        thread_ = std::thread([this] { run(); });
}

DetectionWorker::~DetectionWorker() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // condition and going to sleep. A detection already computing is finished before the join
        // returns.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DetectionWorker::setTargets(std::vector<std::shared_ptr<const PlanarTarget>> targets) {
    std::lock_guard lock(mutex_);
    targets_ = std::move(targets);
}

// An untaken result does not count as busy, so waiting on this ends when the job does; idle() also
// requires the result to have been collected.
bool DetectionWorker::busy() const {
    std::lock_guard lock(mutex_);
    return pending_ || running_;
}

bool DetectionWorker::idle() const {
    std::lock_guard lock(mutex_);
    return !pending_ && !running_ && !result_;
}

namespace {
// The pointers are borrowed: the shared list they come from must outlive their use.
std::vector<const PlanarTarget*>
pointers(const std::vector<std::shared_ptr<const PlanarTarget>>& v) {
    std::vector<const PlanarTarget*> out;
    out.reserve(v.size());
    for (const auto& t : v)
        out.push_back(t.get());
    return out;
}
} // namespace

bool DetectionWorker::submit(const cv::Mat& gray, std::int64_t frameIndex,
                             std::vector<DetectionRequest> wanted) {
    // Without a thread the result is ready when this returns, and take() hands it out as usual.
    if (!background_) {
        if (result_)
            return false;
        result_ = detectTargets(gray, frameIndex, pointers(targets_), wanted, kind_, maxFeatures_);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        // Refusing while a result is untaken means no result is overwritten by the next job's.
        if (pending_ || running_ || result_)
            return false;
        gray_ = gray;
        frameIndex_ = frameIndex;
        wanted_ = std::move(wanted);
        jobTargets_ = targets_;
        pending_ = true;
    }
    wake_.notify_one();
    return true;
}

std::optional<DetectionResult> DetectionWorker::take() {
    std::lock_guard lock(mutex_);
    std::optional<DetectionResult> out;
    out.swap(result_);
    return out;
}

void DetectionWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate covers a job submitted before the thread first waits. Stopping takes
        // precedence, so a job still pending at that point is dropped.
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_)
            return;
        // Both flags change under one lock, so busy() sees no gap between pending and running.
        pending_ = false;
        running_ = true;
        cv::Mat gray = std::move(gray_); // the worker holds the frame only while it works
        std::int64_t index = frameIndex_;
        std::vector<DetectionRequest> wanted = std::move(wanted_);
        // The job's own share: a target removed meanwhile stays alive until the job is done.
        std::vector<std::shared_ptr<const PlanarTarget>> targets = std::move(jobTargets_);
        lock.unlock();
        DetectionResult r =
            detectTargets(gray, index, pointers(targets), wanted, kind_, maxFeatures_);
        // The frame and targets are let go before the result is published, so whoever sees the
        // worker idle can reuse the frame's buffer.
        gray = cv::Mat();
        targets.clear();
        lock.lock();
        running_ = false;
        result_ = std::move(r);
    }
}

} // namespace refit::ar
