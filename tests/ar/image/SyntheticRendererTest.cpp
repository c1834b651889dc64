// The synthetic view drawn by the render device: the cards' corners land where their known
// poses project them, for centred and off-centre intrinsics; each card shows its own picture in
// its own colours; a warp after the device drew the view shows the same floor; a source that
// takes over another's device images draws what a fresh one draws; the tracker finds the target
// in it and measures the pose the view was drawn from.

#include "platform/Platform.h"
#include "ar/ShippedTargets.h"
#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/ar/cv/SyntheticRenderer.h"
#include "platform/ar/cv/TargetCard.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/scene/Reflection.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace refit;
using namespace refit::ar;
using refit::test::specimenCard;

namespace {

// Where the picture's edge from a to b really is: along the edge, the grey profile across it
// crosses halfway between the floor outside and the card inside; a line through those crossings.
cv::Vec4f measuredEdge(const cv::Mat& gray, cv::Point2f a, cv::Point2f b, cv::Point2f inward) {
    std::vector<cv::Point2f> crossings;
    auto sample = [&](cv::Point2f p) {
        int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
        float fx = p.x - static_cast<float>(x), fy = p.y - static_cast<float>(y);
        auto g = [&](int u, int v) { return static_cast<float>(gray.at<std::uint8_t>(v, u)); };
        return (1 - fy) * ((1 - fx) * g(x, y) + fx * g(x + 1, y)) +
               fy * ((1 - fx) * g(x, y + 1) + fx * g(x + 1, y + 1));
    };
    for (float t = 0.15f; t <= 0.85f; t += 0.01f) {
        cv::Point2f on = a + (b - a) * t;
        float outside = sample(on - inward * 5), inside = sample(on + inward * 5);
        float half = (outside + inside) / 2;
        for (float s = -4; s < 4; s += 0.1f) {
            float v0 = sample(on + inward * s), v1 = sample(on + inward * (s + 0.1f));
            if ((v0 - half) * (v1 - half) <= 0 && v0 != v1) {
                crossings.push_back(on + inward * (s + 0.1f * (half - v0) / (v1 - v0)));
                break;
            }
        }
    }
    cv::Vec4f line;
    cv::fitLine(crossings, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    return line;
}

cv::Point2f intersection(const cv::Vec4f& l, const cv::Vec4f& m) {
    cv::Point2f d1(l[0], l[1]), p1(l[2], l[3]), d2(m[0], m[1]), p2(m[2], m[3]);
    float s = ((p2 - p1).x * d2.y - (p2 - p1).y * d2.x) / (d1.x * d2.y - d1.y * d2.x);
    return p1 + d1 * s;
}

class SyntheticRendererTest : public ::testing::Test {
protected:
    SyntheticRendererTest() { GlDevice::instance(); }
};

TEST_F(SyntheticRendererTest, CardCornersLandWhereThePoseProjectsThem) {
    // A white card over the floor, seen from placements round it; intrinsics centred, and as a
    // calibration gives them (fx != fy, the principal point off the middle).
    CameraIntrinsics centred = CameraIntrinsics::forResolution(640, 480);
    CameraIntrinsics calibrated = CameraIntrinsics::forResolution(1280, 720);
    calibrated.fx = 1050, calibrated.fy = 1080, calibrated.cx = 610.3, calibrated.cy = 377.8;
    struct Case {
        const char* what;
        CameraIntrinsics k;
        Vec3 camera;
        Vec3 lookAt;
    };
    const Case cases[] = {
        {"from above", centred, {0, 1.4f, -0.3f}, {0, 0, 0}},
        {"from the side, off-centre", centred, {0.9f, 0.8f, -0.7f}, {0.1f, 0, 0.05f}},
        {"calibrated, from above", calibrated, {0.1f, 1.3f, -0.4f}, {0, 0, 0}},
        {"calibrated, low", calibrated, {-0.5f, 0.6f, -1.1f}, {0, 0, 0.1f}},
    };
    SyntheticCard card;
    card.name = "white";
    card.picture = cv::Mat(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    card.physicalWidth = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyntheticEffects none;
        none.noiseSigma = 0;
        SyntheticCameraSource feed({card}, SyntheticPath(SyntheticPath::Kind::Still), c.k, none);
        Quat rotation = lookRotation(c.camera, c.lookAt);
        cv::Mat picture, gray;
        feed.draw(c.camera, rotation, picture);
        ASSERT_EQ(feed.lastDrawer(), SyntheticDrawer::Renderer);
        ASSERT_EQ(picture.size(), cv::Size(c.k.width, c.k.height));
        cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
        TargetPose pose = SyntheticCameraSource::poseInCamera(card, c.camera, rotation);
        std::vector<cv::Point2f> truth;
        double hw = 0.25, hh = 0.25 * 300 / 400;
        for (cv::Vec3d p : {cv::Vec3d(-hw, -hh, 0), cv::Vec3d(hw, -hh, 0), cv::Vec3d(hw, hh, 0),
                            cv::Vec3d(-hw, hh, 0)}) {
            cv::Vec3d q = pose.apply(p);
            truth.emplace_back(static_cast<float>(c.k.fx * q[0] / q[2] + c.k.cx),
                               static_cast<float>(c.k.fy * q[1] / q[2] + c.k.cy));
        }
        cv::Point2f centre = (truth[0] + truth[1] + truth[2] + truth[3]) / 4;
        std::vector<cv::Vec4f> edges;
        for (std::size_t i = 0; i < 4; ++i) {
            cv::Point2f a = truth[i], b = truth[(i + 1) % 4];
            cv::Point2f n(-(b - a).y, (b - a).x);
            n /= static_cast<float>(cv::norm(n));
            if (n.dot(centre - a) < 0)
                n = -n;
            edges.push_back(measuredEdge(gray, a, b, n));
        }
        // Measured to a tenth of a pixel: a half-pixel slip of the projection shows.
        for (std::size_t i = 0; i < 4; ++i) {
            cv::Point2f seen = intersection(edges[(i + 3) % 4], edges[i]);
            EXPECT_LT(cv::norm(seen - truth[i]), 0.35)
                << "corner " << i << " at " << seen << ", its pose projects it to " << truth[i];
        }
    }
}

TEST_F(SyntheticRendererTest, TheWarpAfterTheDeviceDrewTheViewShowsTheSameFloor) {
    // Once the device holds the floor's picture the CPU copy goes; a warp made afterwards draws
    // the floor a fresh source warps, pixel for pixel.
    SyntheticEffects none;
    none.noiseSigma = 0;
    none.seed = 7;
    CameraIntrinsics k = CameraIntrinsics::forResolution(320, 240);
    SyntheticPath path(SyntheticPath::Kind::Still, 1, 1.6f, 0.0f);
    SyntheticMoment m = path.at(0);
    SyntheticCameraSource drawn({}, path, k, none), fresh({}, path, k, none);
    cv::Mat rendered, afterwards, expected;
    drawn.draw(m.cameraPosition, m.cameraRotation, rendered);
    ASSERT_EQ(drawn.lastDrawer(), SyntheticDrawer::Renderer);
    drawn.warp(m.cameraPosition, m.cameraRotation, afterwards);
    fresh.warp(m.cameraPosition, m.cameraRotation, expected);
    ASSERT_EQ(afterwards.size(), expected.size());
    EXPECT_EQ(cv::norm(afterwards, expected, cv::NORM_INF), 0);
}

TEST_F(SyntheticRendererTest, ASourceTakingOverTheLastOnesImagesDrawsWhatAFreshOneDraws) {
    // Other cards replace the first (a scene switch): the source that takes over the first one's
    // device images and floor texture shows its own cards, pixel for pixel as a fresh source
    // does, effects included.
    CameraIntrinsics k = CameraIntrinsics::forResolution(320, 240);
    SyntheticPath path(SyntheticPath::Kind::Still, 1, 1.6f, 0.0f);
    PlanarTarget floorCard = makeTarget("floor-card", drawFloorCard(), 0.6);
    SyntheticCameraSource first({syntheticCardOf(specimenCard())}, path, k);
    CameraFrame before, taken, fresh;
    first.read(0, before);
    ASSERT_EQ(first.lastDrawer(), SyntheticDrawer::Renderer);
    SyntheticCameraSource next({syntheticCardOf(floorCard)}, path, k);
    SyntheticCameraSource alone({syntheticCardOf(floorCard)}, path, k);
    next.takeRendererFrom(first);
    for (int n = 0; n < 2; ++n) {
        next.read(n / 30.0, taken);
        alone.read(n / 30.0, fresh);
        ASSERT_EQ(next.lastDrawer(), SyntheticDrawer::Renderer);
        EXPECT_EQ(cv::norm(taken.color, fresh.color, cv::NORM_INF), 0) << "frame " << n;
    }
    EXPECT_GT(cv::norm(before.color, taken.color, cv::NORM_INF), 0);
}

TEST_F(SyntheticRendererTest, RenderedCardsHaveTheColoursOfTheWarpedOnes) {
    // Inside each card both ways of drawing show the same picture: each card its own, no channel
    // swapped, no picture upside down or mirrored, the same brightness.
    SyntheticEffects none;
    none.noiseSigma = 0;
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    AssetStore assets(REFIT_ASSETS_DIR);
    SyntheticPath path(SyntheticPath::Kind::Still, 1, 1.6f, 0.0f);
    SyntheticCameraSource feed(
        {syntheticCardOf(specimenCard()),
         syntheticCardOf(loadTarget(assets, "floor-card"), {0.75f, 0, 0.1f},
                         glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)))},
        path, k, none);
    SyntheticMoment m = path.at(0);
    cv::Mat rendered, warped;
    feed.draw(m.cameraPosition, m.cameraRotation, rendered);
    ASSERT_EQ(feed.lastDrawer(), SyntheticDrawer::Renderer);
    feed.warp(m.cameraPosition, m.cameraRotation, warped);
    CameraFrame frame;
    feed.read(0, frame);
    for (const char* name : {"specimen-card", "floor-card"}) {
        SCOPED_TRACE(name);
        std::vector<cv::Point2f> corners = feed.trueCorners(name);
        ASSERT_EQ(corners.size(), 4u);
        cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
        std::vector<cv::Point> inner;
        for (const cv::Point2f& c : corners)
            inner.emplace_back(centre + (c - centre) * 0.9f);
        cv::Mat mask = cv::Mat::zeros(rendered.size(), CV_8U);
        cv::fillConvexPoly(mask, inner, 255);
        cv::Scalar r = cv::mean(rendered, mask), w = cv::mean(warped, mask);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r[c], w[c], 3) << "channel " << c;
        // Pixel by pixel, blurred a little: the two samplings differ in detail only.
        cv::Mat a, b, difference;
        cv::GaussianBlur(rendered, a, {0, 0}, 1.5);
        cv::GaussianBlur(warped, b, {0, 0}, 1.5);
        cv::absdiff(a, b, difference);
        EXPECT_LT(cv::mean(difference, mask)[1], 8);
    }
}

TEST_F(SyntheticRendererTest, TrackerFindsTheTargetAndItsPoseInTheRenderedView) {
    registerPlatform(TypeRegistry::instance()); // the statuses' names
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}}) {
        SCOPED_TRACE(w);
        CameraIntrinsics k = CameraIntrinsics::forResolution(w, h);
        SyntheticEffects fx;
        fx.shutterSeconds = 1.0 / 120;
        SyntheticCameraSource feed({syntheticCardOf(specimenCard())},
                                   SyntheticPath(SyntheticPath::Kind::Random, 4), k, fx);
        TrackerSettings settings;
        settings.detectInBackground = false;
        ImageTracker tracker(k, settings);
        tracker.addTarget(specimenCard());
        CameraFrame frame;
        int tracked = 0;
        double worstCorner = 0, worstTranslation = 0;
        for (int n = 0; n < 45; ++n) {
            feed.read(1 + n / 15.0, frame);
            ASSERT_EQ(feed.lastDrawer(), SyntheticDrawer::Renderer);
            const TargetReport& r = tracker.process(frame).front();
            auto truth = feed.truePose("specimen-card");
            if (r.status != TrackingStatus::Tracked || !truth)
                continue;
            ++tracked;
            std::vector<cv::Point2f> c;
            cv::projectPoints(specimenCard().cornerPoints(), r.pose.rodrigues(), r.pose.translation,
                              cv::Mat(k.matrix()), cv::noArray(), c);
            std::vector<cv::Point2f> t = feed.trueCorners("specimen-card");
            for (std::size_t i = 0; i < 4; ++i)
                worstCorner = std::max(worstCorner, static_cast<double>(cv::norm(c[i] - t[i])));
            if (r.measured)
                worstTranslation = std::max(worstTranslation,
                                            cv::norm(r.rawPose.translation - truth->translation) /
                                                cv::norm(truth->translation));
        }
        EXPECT_GT(tracked, 35);
        EXPECT_LT(worstCorner, 6.0);
        EXPECT_LT(worstTranslation, 0.02);
    }
}

} // namespace
