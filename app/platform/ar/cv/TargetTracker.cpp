/*
 * Follows a flat card from frame to frame and reports its pose and a tracking status. detected()
 * seeds pairs of card and frame points, track() moves them by optical flow, measure() fits a
 * homography and a pose to them, filterPose() smooths the result, and updateStatus() turns runs of
 * good, poor and missing measurements into the status. cardPixels_ and framePixels_ are parallel
 * arrays: entry i of both is the same point, so they must be resized and compacted together. When
 * a detection comes for a frame, detected() has to run before track() for that frame.
 */
#include "platform/ar/cv/TargetTracker.h"

#include "platform/ar/cv/DetectionWorker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

namespace refit::ar {

TargetTracker::TargetTracker(const PlanarTarget& target, const TrackerSettings& settings)
    : target_(target), settings_(settings) {
    for (auto& f : filters_)
        f.setParameters(settings.minCutoff, settings.beta, settings.derivativeCutoff);
}

void TargetTracker::detected(const cv::Mat& gray, const std::vector<cv::Point2f>& cardPixels,
                             const std::vector<cv::Point2f>& framePixels) {
    // Four pairs already define a homography; asking for eight leaves RANSAC some pairs to check
    // it with.
    if (cardPixels.size() < 8)
        return;
    cv::Mat h = cv::findHomography(cardPixels, framePixels, cv::RANSAC, 3.0);
    if (h.empty())
        return;
    cv::Matx33d detectedHomography(h);
    // While the card is followed, a detection only replaces the points if the two outlines differ
    // enough. Corner distances of 2, 2, 4 and 4 pixels average 3, and below driftPixels the
    // followed points stay. In the other states the detection is taken at once.
    if (isFollowed()) {
        std::vector<cv::Point2f> a, b;
        cv::perspectiveTransform(target_.cornerPixels(), a, cv::Mat(detectedHomography));
        cv::perspectiveTransform(target_.cornerPixels(), b, cv::Mat(homography_));
        double drift = 0;
        for (int i = 0; i < 4; ++i)
            drift += cv::norm(a[i] - b[i]) / 4;
        if (drift < settings_.driftPixels)
            return;
    }
    // The detection's points are precise correspondences: follow them, topped up with corners.
    cardPixels_ = cardPixels;
    // Pairs that RANSAC rejected above are taken over too; measure() drops those that do not fit.
    framePixels_ = framePixels;
    addCorners(gray, detectedHomography, static_cast<std::size_t>(settings_.trackedPoints));
    homography_ = detectedHomography;
    hasHomography_ = true;
    // Marks the points as already placed in the frame that track() handles next; track() clears it
    // after its flow step.
    seeded_ = true;
}

void TargetTracker::addCorners(const cv::Mat& gray, const cv::Matx33d& homography,
                               std::size_t wanted) {
    // Also keeps the unsigned subtraction wanted - framePixels_.size() further down from wrapping
    // around.
    if (framePixels_.size() >= wanted)
        return;
    std::vector<cv::Point2f> outline;
    // A margin inside the card's edge: corners on the edge belong half to the background.
    std::vector<cv::Point2f> inset = target_.cornerPixels();
    // Corners 0 and 2 are opposite, so their mean is the centre. On a card 1200 pixels wide the
    // factor 0.97 moves the sides from 0 and 1200 to 18 and 1182.
    cv::Point2f centre = (inset[0] + inset[2]) * 0.5f;
    for (cv::Point2f& p : inset)
        p = centre + (p - centre) * 0.97f;
    cv::perspectiveTransform(inset, outline, cv::Mat(homography));
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : outline)
        polygon.emplace_back(cvRound(p.x), cvRound(p.y));
    // Clipping to the image leaves an empty box when the card is out of view; the area test then
    // returns before gray(box) is taken.
    cv::Rect box = cv::boundingRect(polygon) & cv::Rect(0, 0, gray.cols, gray.rows);
    if (box.area() < 400)
        return;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    for (cv::Point& p : polygon)
        p -= box.tl();
    cv::fillConvexPoly(mask, polygon, 255);
    // Black discs around the points already followed keep new corners at least about 8 pixels
    // away, the same spacing the search keeps between its own finds.
    for (const cv::Point2f& p : framePixels_)
        cv::circle(mask, cv::Point(cvRound(p.x), cvRound(p.y)) - box.tl(), 8, 0, -1);
    std::vector<cv::Point2f> found;
    cv::goodFeaturesToTrack(gray(box), found, static_cast<int>(wanted - framePixels_.size()), 0.02,
                            8, mask, 5);
    if (found.empty())
        return;
    cv::cornerSubPix(gray(box), found, {4, 4}, {-1, -1},
                     {cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.05});
    // The search ran inside the box, so its results need the box's offset to become frame
    // coordinates.
    for (cv::Point2f& p : found)
        p += cv::Point2f(box.tl());
    std::vector<cv::Point2f> card;
    // The card position of a new corner comes from the homography itself, so an error in it is
    // built into the new pairs and later fits will agree with it. Call this only with a homography
    // that can be relied on.
    cv::perspectiveTransform(found, card, cv::Mat(homography.inv()));
    for (std::size_t i = 0; i < found.size(); ++i) {
        framePixels_.push_back(found[i]);
        cardPixels_.push_back(card[i]);
    }
}

// NoPose and ExtendedTracked do not count, even if points are left, so detected() reseeds in those
// states without comparing outlines.
bool TargetTracker::isFollowed() const {
    return hasHomography_ && !framePixels_.empty() &&
           (report_.status == TrackingStatus::Tracked ||
            report_.status == TrackingStatus::Limited ||
            report_.status == TrackingStatus::Detected);
}

bool TargetTracker::wantsDetection(std::int64_t frame) const {
    // Sets the fastest rate, one request every second frame: after a request at frame 100 the
    // answer is false at 101 and may be true from 102.
    if (frame - lastRequest_ < 2)
        return false;
    // A limited pose is asked about as often as a lost one: a fresh detection may place the
    // card better than the points that made the measurement poor.
    if (framePixels_.empty() || report_.status == TrackingStatus::NoPose ||
        report_.status == TrackingStatus::ExtendedTracked ||
        report_.status == TrackingStatus::Limited)
        return true;
    // Newly tracked: a second look once the card is likely wholly in view (a fifth of a second).
    if (checkSoon_ && frame - lastRequest_ >= 6)
        return true;
    return frame - lastRequest_ >= settings_.redetectFrames;
}

void TargetTracker::track(const std::vector<cv::Mat>& previous,
                          const std::vector<cv::Mat>& currentPyramid, const cv::Mat& current,
                          const CameraIntrinsics& camera, double time) {
    // Points seeded in this frame need no flow.
    if (needsFlow() && !previous.empty()) {
        std::vector<cv::Point2f> next;
        std::vector<unsigned char> ok;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(previous, currentPyramid, framePixels_, next, ok, error, {21, 21},
                                 3, {cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03});
        // Compacts in place: kept never passes i, so no entry is overwritten before it is read.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < next.size(); ++i)
            if (ok[i] && next[i].x >= 0 && next[i].y >= 0 && next[i].x < current.cols &&
                next[i].y < current.rows) {
                cardPixels_[kept] = cardPixels_[i];
                framePixels_[kept] = next[i];
                ++kept;
            }
        cardPixels_.resize(kept);
        framePixels_.resize(kept);
    }
    seeded_ = false;
    camera_ = &camera;
    // Counted before measure() drops its outliers, because the agreement test below needs the
    // share of all the points that went in.
    std::size_t followed = framePixels_.size();
    report_.measured = measure(camera) && plausibleOutline(homography_, target_, current.size());
    // measure() leaves inliers above zero only when it succeeds, so this branch means that the fit
    // worked but its outline was implausible. When measure() itself fails, the remaining points
    // are kept.
    if (!report_.measured && followed > 0 && report_.inliers > 0) {
        // The points no longer agree on a card: they slid off it.
        refuted();
        report_.inliers = 0;
    }
    report_.points = static_cast<int>(framePixels_.size());
    Quality quality = Quality::None;
    if (report_.measured) {
        // A card seen close to edge-on, or too few inliers, is a poor measurement.
        cv::Vec3d normal = report_.rawPose.rotation * cv::Vec3d(0, 0, -1);
        // Unit vector from the card's centre to the camera. The normal is -z because the card's z
        // points into it, so the angle is 0 when the card is seen face on and nears 90 edge-on.
        cv::Vec3d toCamera = -report_.rawPose.translation / cv::norm(report_.rawPose.translation);
        double angle = std::acos(std::clamp(normal.dot(toCamera), -1.0, 1.0)) * 180 / CV_PI;
        // Most of the followed points must agree, else they are sliding off the card.
        bool agreed = static_cast<std::size_t>(report_.inliers) * 10 >= followed * 6;
        // With 50 points followed, 30 inliers are enough to agree (300 >= 300) and 29 are not.
        quality =
            report_.inliers >= settings_.goodInliers && angle <= settings_.maxViewAngle && agreed
                ? Quality::Good
                : Quality::Poor;
        // Must run before updateStatus(): filterPose() looks at the status of the previous frame
        // to decide whether to restart the filters.
        filterPose(report_.rawPose, time);
        // Corners lost to the edge of the view or to a hand are replaced while the pose is good.
        if (quality == Quality::Good &&
            framePixels_.size() < static_cast<std::size_t>(settings_.trackedPoints) * 6 / 10)
            addCorners(current, homography_, static_cast<std::size_t>(settings_.trackedPoints));
    }
    updateStatus(quality, time);
}

bool TargetTracker::measure(const CameraIntrinsics& camera) {
    // Cleared first, so that each early return below reports no inliers.
    report_.inliers = 0;
    if (framePixels_.size() < static_cast<std::size_t>(settings_.minInliers))
        return false;
    std::vector<unsigned char> mask;
    cv::Mat h = cv::findHomography(cardPixels_, framePixels_, cv::RANSAC, 3.0, mask, 500, 0.995);
    if (h.empty())
        return false;
    // Replaced as soon as the fit succeeds, even if a later step here returns false.
    homography_ = cv::Matx33d(h);
    hasHomography_ = true;
    std::vector<cv::Point3f> object;
    std::vector<cv::Point2f> image;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            object.push_back(target_.cardPoint(cardPixels_[i]));
            image.push_back(framePixels_[i]);
            cardPixels_[kept] = cardPixels_[i];
            framePixels_[kept] = framePixels_[i];
            ++kept;
        }
    // Outliers (points that slid off the card, onto a hand) are dropped for good.
    cardPixels_.resize(kept);
    framePixels_.resize(kept);
    // Checked a second time, since the outliers are gone now.
    if (kept < static_cast<std::size_t>(settings_.minInliers))
        return false;
    cv::Mat k(camera.matrix());
    std::vector<cv::Mat> rvecs, tvecs;
    std::vector<double> errors;
    try {
        // IPPE is made for coplanar points and gives up to two poses, the one with the smaller
        // reprojection error first.
        cv::solvePnPGeneric(object, image, k, camera.distortion, rvecs, tvecs, false,
                            cv::SOLVEPNP_IPPE, cv::noArray(), cv::noArray(), errors);
    } catch (const cv::Exception&) {
        return false;
    }
    if (rvecs.empty())
        return false;
    // A plane seen from afar has two poses that fit almost equally: take the one nearer the last
    // pose unless the other fits clearly better.
    std::size_t choice = 0;
    // With errors of 0.4 and 0.6 pixels the limit is 1.5 * 0.4 + 0.05 = 0.65, so both poses are in
    // play and the rotation nearer the last smoothed pose wins. At 0.7 the first is kept. The 0.05
    // keeps the rule working when the first error is close to zero.
    if (rvecs.size() == 2 && report_.hasPose && errors.size() == 2 &&
        errors[1] < 1.5 * errors[0] + 0.05) {
        TargetPose a = TargetPose::fromRodrigues(rvecs[0], tvecs[0]);
        TargetPose b = TargetPose::fromRodrigues(rvecs[1], tvecs[1]);
        if (rotationDifferenceDegrees(b, report_.pose) < rotationDifferenceDegrees(a, report_.pose))
            choice = 1;
    }
    TargetPose pose = TargetPose::fromRodrigues(rvecs[choice], tvecs[choice]);
    // Written as a negated comparison so that NaN is refused as well; a card at or behind the
    // camera is not a valid pose.
    if (!(pose.translation[2] > 0) || !std::isfinite(pose.translation[2]))
        return false;
    report_.rawPose = pose;
    report_.inliers = static_cast<int>(kept);
    return true;
}

void TargetTracker::filterPose(const TargetPose& raw, double time) {
    if (!settings_.filter || !camera_) {
        report_.pose = raw;
        report_.hasPose = true;
        return;
    }
    // After a gap the filters still remember where the card was, and would drag the new pose
    // toward that place.
    bool fresh = !report_.hasPose || report_.status == TrackingStatus::NoPose ||
                 report_.status == TrackingStatus::ExtendedTracked;
    if (fresh)
        for (auto& f : filters_)
            f.reset();
    // Smoothing the corners where they are drawn keeps the filter's settings in pixels, the
    // unit in which jitter and lag are seen.
    std::vector<cv::Point3f> object = target_.cornerPoints();
    std::vector<cv::Point2f> corners;
    cv::Mat k(camera_->matrix());
    cv::projectPoints(object, raw.rodrigues(), raw.translation, k, camera_->distortion, corners);
    for (std::size_t i = 0; i < 4; ++i) {
        // Each corner has two filters of its own: corner 2 uses numbers 4 and 5.
        corners[i].x = static_cast<float>(filters_[2 * i].filter(corners[i].x, time));
        corners[i].y = static_cast<float>(filters_[2 * i + 1].filter(corners[i].y, time));
    }
    // The solver starts from the raw pose, which is already close. If it fails or throws, out is
    // still the raw pose.
    cv::Vec3d rvec = raw.rodrigues(), tvec = raw.translation;
    TargetPose out = raw;
    try {
        if (cv::solvePnP(object, corners, k, camera_->distortion, rvec, tvec, true,
                         cv::SOLVEPNP_ITERATIVE))
            out = TargetPose::fromRodrigues(rvec, tvec);
    } catch (const cv::Exception&) {
    }
    report_.pose = out;
    report_.hasPose = true;
}

// Drops the points but leaves the status and the last pose alone, unlike lose(). With no points
// left, wantsDetection() asks again as soon as its minimum gap allows.
void TargetTracker::refuted() {
    cardPixels_.clear();
    framePixels_.clear();
    hasHomography_ = false;
}

void TargetTracker::updateStatus(Quality quality, double time) {
    using S = TrackingStatus;
    // At most one of the three runs is above zero: Good, Good, Poor leaves goodRun_ at 0 and
    // poorRun_ at 1.
    goodRun_ = quality == Quality::Good ? goodRun_ + 1 : 0;
    poorRun_ = quality == Quality::Poor ? poorRun_ + 1 : 0;
    missRun_ = quality == Quality::None ? missRun_ + 1 : 0;
    // A poor measurement counts as seeing the card, so it too holds off the extendedSeconds
    // timeout.
    if (quality != Quality::None)
        lastSeen_ = time;
    S& s = report_.status;
    switch (s) {
    case S::NoPose:
        if (quality != Quality::None)
            s = S::Detected;
        break;
    case S::Detected:
        // The run includes the frame that led to Detected: after a loss, with confirmFrames at 3,
        // three good frames in a row give Detected, Detected, Tracked.
        if (goodRun_ >= settings_.confirmFrames) {
            s = S::Tracked;
            checkSoon_ = true;
        } else if (poorRun_ >= settings_.limitedFrames)
            s = S::Limited;
        else if (missRun_ >= settings_.missFrames)
            s = S::ExtendedTracked;
        break;
    case S::Tracked:
        if (poorRun_ >= settings_.limitedFrames)
            s = S::Limited;
        else if (missRun_ >= settings_.missFrames)
            s = S::ExtendedTracked;
        break;
    case S::Limited:
        // Missing measurements do not lead from here to ExtendedTracked; the state holds until the
        // card has been unseen for extendedSeconds.
        if (goodRun_ >= settings_.recoverFrames) {
            s = S::Tracked;
            // The points followed through the poor view may have slid: check them now rather
            // than at the next periodic check.
            lastRequest_ = -1000000;
        } else if (quality == Quality::None && time - lastSeen_ > settings_.extendedSeconds)
            lose();
        break;
    case S::ExtendedTracked:
        // Only a run of good frames leads back to Tracked. Poor ones merely renew lastSeen_ and so
        // keep the state alive.
        if (goodRun_ >= settings_.confirmFrames)
            s = S::Tracked;
        else if (time - lastSeen_ > settings_.extendedSeconds)
            lose();
        break;
    }
}

// Counts a frame without a measurement. The points and the last pose stay, so tracking can go on
// unless updateStatus() gives the card up.
void TargetTracker::miss(double time) {
    report_.measured = false;
    report_.inliers = 0;
    updateStatus(Quality::None, time);
}

void TargetTracker::lose() {
    report_.status = TrackingStatus::NoPose;
    report_.hasPose = false;
    report_.measured = false;
    cardPixels_.clear();
    framePixels_.clear();
    hasHomography_ = false;
    // Cleared so that frames from before the loss cannot help to confirm the next sighting.
    goodRun_ = poorRun_ = missRun_ = 0;
    checkSoon_ = false;
}

} // namespace refit::ar
