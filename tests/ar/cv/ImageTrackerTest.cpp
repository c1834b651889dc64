// The tracker on the synthetic feed against the poses the frames were drawn from: statuses over
// a visit, the pose and the overlay's corners, a hand over the card, looking away, frames
// without the card, two targets, and detection on its own thread.

#include "ar/ShippedTargets.h"
#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/ar/cv/TargetCard.h"
#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/scene/Reflection.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <map>
#include <numeric>

using namespace refit;
using namespace refit::ar;
using refit::test::specimenCard;

namespace {

double cornerError(const PlanarTarget& target, const TargetPose& pose, const CameraIntrinsics& k,
                   const std::vector<cv::Point2f>& truth) {
    std::vector<cv::Point2f> c;
    cv::projectPoints(target.cornerPoints(), pose.rodrigues(), pose.translation,
                      cv::Mat(k.matrix()), cv::noArray(), c);
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, cv::norm(c[i] - truth[i]));
    return worst;
}

TrackerSettings synchronous() {
    registerPlatform(TypeRegistry::instance()); // the statuses' names
    TrackerSettings s;
    s.detectInBackground = false;
    return s;
}

} // namespace

TEST(ImageTracker, StatusesAndOverlayFollowAVisit) {
    // The visit: looking away for the first second, then the card with gentle motion and blur; a
    // hand over part of the card from 12 to 14.5 s; a dim spell from 17 to 19.5 s; looking away
    // from 22 to 25 s.
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    SyntheticEffects fx;
    fx.shutterSeconds = 1.0 / 60;
    SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                               SyntheticPath(SyntheticPath::Kind::Visit), k, fx);
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(specimenCard());
    std::map<double, std::string> statusAt;
    std::vector<std::string> changes{"lost"};
    double worstTracked = 0, worstAt = 0;
    CameraFrame frame;
    // Ten frames a second keeps the test short; the tracker copes with the larger steps (the
    // overlay trails a little more when the camera turns away fast).
    const double fps = 10;
    for (int n = 0; n < 27 * fps; ++n) {
        double t = n / fps;
        feed.read(t, frame);
        const TargetReport& r = tracker.process(frame).front();
        std::string s = trackingStatusName(r.status);
        std::string seen = isFoundStatus(r.status) ? "found" : "lost";
        if (seen != changes.back())
            changes.push_back(seen);
        for (double probe : {0.5, 3.0, 13.0, 18.5, 23.5, 26.5})
            if (std::abs(t - probe) < 0.5 / fps)
                statusAt[probe] = s;
        std::vector<cv::Point2f> truth = feed.trueCorners("specimen-card");
        bool inView = truth.size() == 4 && std::all_of(truth.begin(), truth.end(), [](auto p) {
                          return p.x > 0 && p.y > 0 && p.x < 640 && p.y < 480;
                      });
        if (r.status == TrackingStatus::Tracked && inView) {
            double e = cornerError(specimenCard(), r.pose, k, truth);
            if (e > worstTracked)
                worstTracked = e, worstAt = t;
        }
    }
    std::map<double, std::string> expected{{0.5, "no-pose"},           {3.0, "tracked"},
                                           {13.0, "tracked"},          {18.5, "tracked"},
                                           {23.5, "extended-tracked"}, {26.5, "tracked"}};
    EXPECT_EQ(statusAt, expected);
    // Found once, lost only when the extended time is over after looking away, found again.
    std::vector<std::string> expectedChanges{"lost", "found", "lost", "found"};
    EXPECT_EQ(changes, expectedChanges);
    EXPECT_LT(worstTracked, 6.0) << "at " << worstAt << " s";
}

TEST(ImageTracker, RecoversWithinFramesAfterTheCardIsCoveredAndNeverFindsItOnTheFloor) {
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    SyntheticEffects fx;
    fx.coverFrom = 2;
    fx.coverTo = 3;
    SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                               SyntheticPath(SyntheticPath::Kind::Still), k, fx);
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(specimenCard());
    CameraFrame frame;
    int recovered = -1;
    for (int n = 0; n < 150; ++n) {
        double t = n / 30.0;
        feed.read(t, frame);
        const TargetReport& r = tracker.process(frame).front();
        if (t > 2.8 && t < 2.95) {
            EXPECT_EQ(r.status, TrackingStatus::ExtendedTracked) << t;
        }
        if (t >= 3 && recovered < 0 && r.status == TrackingStatus::Tracked &&
            cornerError(specimenCard(), r.pose, k, feed.trueCorners("specimen-card")) < 2)
            recovered = n - 90;
    }
    EXPECT_GE(recovered, 0);
    EXPECT_LE(recovered, 5);

    // The floor alone, and a different card: never a pose.
    PlanarTarget floorCard = makeTarget("floor", drawFloorCard(), 0.6);
    for (bool withOtherCard : {false, true}) {
        std::vector<SyntheticCard> cards;
        if (withOtherCard)
            cards.push_back(syntheticCardOf(floorCard));
        SyntheticCameraSource empty(cards, SyntheticPath(SyntheticPath::Kind::Random, 4), k, {});
        ImageTracker lonely(k, synchronous());
        lonely.addTarget(specimenCard());
        for (int n = 0; n < 40; ++n) {
            empty.read(n / 10.0, frame);
            ASSERT_EQ(lonely.process(frame).front().status, TrackingStatus::NoPose) << n;
        }
    }
}

TEST(ImageTracker, TracksTwoTargetsAtTheirOwnPoses) {
    CameraIntrinsics k = CameraIntrinsics::forResolution(1280, 720);
    PlanarTarget floorCard = makeTarget("floor-card", drawFloorCard(), 0.6);
    Vec3 beside{0.75f, 0, 0.1f};
    Quat turned = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    SyntheticCameraSource feed(
        {syntheticCardOf(specimenCard()), syntheticCardOf(floorCard, beside, turned)},
        SyntheticPath(SyntheticPath::Kind::Still, 1, 1.6f, 0.0f), k, {});
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(specimenCard());
    tracker.addTarget(floorCard);
    CameraFrame frame;
    for (int n = 0; n < 20; ++n) {
        feed.read(n / 30.0, frame);
        tracker.process(frame);
    }
    const auto& reports = tracker.reports();
    ASSERT_EQ(reports.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "specimen-card" : "floor-card";
        EXPECT_EQ(reports[i].status, TrackingStatus::Tracked) << name;
        EXPECT_LT(cornerError(tracker.target(static_cast<int>(i)), reports[i].pose, k,
                              feed.trueCorners(name)),
                  3.0)
            << name;
    }
    // Their poses agree on where the second card lies relative to the first.
    Vec3 p0, p1;
    Quat q0, q1;
    reports[0].pose.toEngine(p0, q0);
    reports[1].pose.toEngine(p1, q1);
    Vec3 relative = glm::inverse(q0) * (p1 - p0);
    EXPECT_LT(glm::length(relative - beside), 0.02f);
}

TEST(ImageTracker, DetectionOnItsOwnThreadReachesTheMainThreadAtAFrameStart) {
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                               SyntheticPath(SyntheticPath::Kind::Still), k, {});
    ImageTracker tracker(k); // detection in the background
    tracker.addTarget(specimenCard());
    CameraFrame frame;
    feed.read(0, frame);
    // The frame that starts a detection is not held up by it: no pose yet.
    EXPECT_EQ(tracker.process(frame).front().status, TrackingStatus::NoPose);
    tracker.finishDetection();
    // The finished detection is taken at the next frame.
    feed.read(1 / 30.0, frame);
    EXPECT_EQ(tracker.process(frame).front().status, TrackingStatus::Detected);
    for (int n = 2; n < 6; ++n) {
        feed.read(n / 30.0, frame);
        tracker.process(frame);
    }
    EXPECT_EQ(tracker.reports().front().status, TrackingStatus::Tracked);
}

TEST(ImageTracker, AFloorVisitGoesLimitedWhileSteppingBackAndTrackedAgain) {
    // The floor card looked down on from close by; from 7 to 11 s the visitor steps back and the
    // card lies flat and far in the view: a poor pose, limited, then tracked again on return.
    AssetStore assets(REFIT_ASSETS_DIR);
    PlanarTarget floorCard = loadTarget(assets, "floor-card");
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    SyntheticEffects fx;
    fx.shutterSeconds = 1.0 / 120;
    SyntheticCameraSource feed({syntheticCardOf(floorCard)},
                               SyntheticPath(SyntheticPath::Kind::FloorVisit, 1,
                                             SyntheticPath::FloorDistance,
                                             SyntheticPath::FloorLookHeight),
                               k, fx);
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(floorCard);
    std::vector<std::string> changes{"no-pose"};
    double worstTracked = 0, worstLimited = 0, smallestShare = 1;
    CameraFrame frame;
    const double fps = 10;
    for (int n = 0; n < 14 * fps; ++n) {
        double t = n / fps;
        feed.read(t, frame);
        const TargetReport& r = tracker.process(frame).front();
        std::string s = trackingStatusName(r.status);
        if (s != changes.back())
            changes.push_back(s);
        std::vector<cv::Point2f> truth = feed.trueCorners("floor-card");
        // Back from limited included: the points followed through the poor view are checked
        // at once, not left to slide until the next periodic check.
        if (r.status == TrackingStatus::Tracked)
            worstTracked = std::max(worstTracked, cornerError(floorCard, r.pose, k, truth));
        if (r.status == TrackingStatus::Limited)
            worstLimited = std::max(worstLimited, cornerError(floorCard, r.pose, k, truth));
        if (t > 2 && t < 6)
            smallestShare = std::min(smallestShare, cv::contourArea(truth) / (640.0 * 480));
    }
    std::vector<std::string> expected{"no-pose", "detected", "tracked", "limited", "tracked"};
    EXPECT_EQ(changes, expected);
    EXPECT_LT(worstTracked, 6.0);
    // Limited still places the content, a little less exactly.
    EXPECT_LT(worstLimited, 12.0);
    // Close enough that the card is a good part of the view while the visitor stands by it.
    EXPECT_GT(smallestShare, 0.1);
}

TEST(ImageTracker, ACardFoundComingIntoViewIsPlacedExactlySoonAfter) {
    // The visit starts looking away and turns to the card: the first detection sees the card
    // entering the view. A few frames later the whole card is in view and the points are checked
    // again, well before the periodic check (without that, the corners stay 1.7-2.4 px off until
    // it comes).
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                               SyntheticPath(SyntheticPath::Kind::Visit), k, {});
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(specimenCard());
    CameraFrame frame;
    int trackedFrames = 0;
    std::vector<double> errors; // tracked frames 9 to 20
    for (int n = 0; n < 60 && errors.size() < 12; ++n) {
        feed.read(n / 30.0, frame);
        const TargetReport& r = tracker.process(frame).front();
        if (r.status == TrackingStatus::Tracked && ++trackedFrames > 8 && r.measured)
            errors.push_back(
                cornerError(specimenCard(), r.rawPose, k, feed.trueCorners("specimen-card")));
    }
    ASSERT_EQ(errors.size(), 12u);
    double mean = std::accumulate(errors.begin(), errors.end(), 0.0) / 12;
    EXPECT_LT(mean, 1.3);
}

namespace {
// The specimen card and a floor card side by side, both in view of a still camera.
struct TwoCards {
    CameraIntrinsics k = CameraIntrinsics::forResolution(1280, 720);
    PlanarTarget floorCard = makeTarget("floor-card", drawFloorCard(), 0.6);
    std::vector<SyntheticCard> cards(bool withSpecimen) const {
        std::vector<SyntheticCard> out;
        if (withSpecimen)
            out.push_back(syntheticCardOf(specimenCard()));
        out.push_back(syntheticCardOf(floorCard, {0.75f, 0, 0.1f},
                                      glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0))));
        return out;
    }
    SyntheticPath path() const { return SyntheticPath(SyntheticPath::Kind::Still, 1, 1.6f, 0); }
};
} // namespace

TEST(ImageTracker, ADetectionRunningWhenATargetIsRemovedReachesOnlyTheTargetsLeft) {
    // Both cards are searched for in the first frame; the specimen card is removed while that
    // detection runs. What it found of the floor card reaches the floor card, now first; what
    // it found of the specimen card reaches nobody.
    registerPlatform(TypeRegistry::instance());
    TwoCards setup;
    SyntheticCameraSource feed(setup.cards(true), setup.path(), setup.k, {});
    ImageTracker tracker(setup.k); // detection in the background
    tracker.addTarget(specimenCard());
    tracker.addTarget(setup.floorCard);
    CameraFrame frame;
    feed.read(0, frame);
    tracker.process(frame);
    ASSERT_EQ(tracker.detectionsSubmitted(), 1);
    tracker.removeTarget(0);
    ASSERT_EQ(tracker.targetCount(), 1u);
    EXPECT_EQ(tracker.target(0).name, "floor-card");
    for (int n = 1; n < 12; ++n) {
        tracker.finishDetection();
        feed.read(n / 30.0, frame);
        const auto& reports = tracker.process(frame);
        ASSERT_EQ(reports.size(), 1u);
        if (reports[0].hasPose) {
            ASSERT_LT(cornerError(setup.floorCard, reports[0].pose, setup.k,
                                  feed.trueCorners("floor-card")),
                      3.0)
                << "frame " << n;
        }
    }
    EXPECT_EQ(tracker.reports()[0].status, TrackingStatus::Tracked);
    EXPECT_GE(tracker.detectionsApplied(), 1);
}

TEST(ImageTracker, ARemovedCardIsNotSearchedForAndTheOtherKeepsTracking) {
    // Only the floor card is in view: the specimen card, lost, is searched for every other
    // frame until it is removed; the floor card keeps its pose and status across the removal.
    registerPlatform(TypeRegistry::instance());
    TwoCards setup;
    SyntheticCameraSource feed(setup.cards(false), setup.path(), setup.k, {});
    ImageTracker tracker(setup.k);
    tracker.addTarget(specimenCard());
    tracker.addTarget(setup.floorCard);
    CameraFrame frame;
    int n = 0;
    auto play = [&](int frames) {
        int submitted = tracker.detectionsSubmitted();
        for (int end = n + frames; n < end; ++n) {
            tracker.finishDetection();
            feed.read(n / 30.0, frame);
            tracker.process(frame);
            const TargetReport& floor = tracker.reports().back();
            if (n > 10) {
                EXPECT_EQ(floor.status, TrackingStatus::Tracked) << "frame " << n;
                EXPECT_LT(cornerError(setup.floorCard, floor.pose, setup.k,
                                      feed.trueCorners("floor-card")),
                          3.0)
                    << "frame " << n;
            }
        }
        return tracker.detectionsSubmitted() - submitted;
    };
    EXPECT_GE(play(40), 15);
    EXPECT_EQ(tracker.reports().front().status, TrackingStatus::NoPose);
    tracker.removeTarget(0);
    ASSERT_EQ(tracker.reports().size(), 1u);
    // Only the floor card's periodic checks are left.
    EXPECT_LE(play(40), 3);
}

TEST(ImageTracker, AFeedNumberedAfreshIsSearchedAtOnce) {
    // The source was made again (its frames count from 0): the targets' last requests, numbered
    // by the old feed, do not hold back the search.
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    ImageTracker tracker(k, synchronous());
    tracker.addTarget(specimenCard());
    CameraFrame frame;
    for (int round = 0; round < 2; ++round) {
        SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                                   SyntheticPath(SyntheticPath::Kind::Still), k, {});
        tracker.loseAll();
        for (int n = 0; n < (round == 0 ? 40 : 8); ++n) {
            feed.read(n / 30.0, frame);
            tracker.process(frame);
        }
        EXPECT_EQ(tracker.reports().front().status, TrackingStatus::Tracked) << "feed " << round;
    }
}
