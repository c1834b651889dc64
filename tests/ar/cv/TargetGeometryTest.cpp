// Poses between OpenCV's frames and the engine's, intrinsics and their calibration files, and the
// One Euro filter.

#include "platform/ar/cv/CameraIntrinsics.h"
#include "platform/ar/cv/OneEuroFilter.h"
#include "platform/ar/cv/SyntheticPath.h"
#include "platform/ar/cv/TargetPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

using namespace refit;
using namespace refit::ar;

TEST(TargetPose, EngineFramesAgreeWithOpenCvProjection) {
    // A camera above and behind the card looking at its centre: in the engine's frames the card's
    // top edge (+z of the target) is farther away and higher in the picture than its bottom.
    Vec3 eye{0.1f, 0.5f, -0.6f};
    Quat look = lookRotation(eye, Vec3(0));
    Quat inverse = glm::inverse(look);
    Vec3 position = inverse * (Vec3(0) - eye);
    Quat rotation = inverse;
    TargetPose pose = TargetPose::fromEngine(position, rotation);
    // The card's top-centre in the card frame is (0, -h/2, 0); in the target frame (0, 0, +h/2).
    cv::Vec3d top = pose.apply({0, -0.1, 0}), bottom = pose.apply({0, 0.1, 0});
    EXPECT_GT(top[2], bottom[2]);
    EXPECT_LT(top[1], bottom[1]); // higher in the picture: smaller OpenCV y
    // The face looks at the camera.
    cv::Vec3d normal = pose.rotation * cv::Vec3d(0, 0, -1);
    EXPECT_LT(normal.dot(pose.translation), 0);
    Vec3 p;
    Quat q;
    pose.toEngine(p, q);
    EXPECT_NEAR(glm::length(p - position), 0, 1e-5);
    EXPECT_NEAR(std::abs(glm::dot(q, rotation)), 1, 1e-5);
}

namespace {
std::string writeFile(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / ("refit_ar_" + name);
    std::ofstream(path) << text;
    return path.string();
}
} // namespace

TEST(CameraIntrinsics, CalibrationFilesAreReadOrRefusedWithTheReason) {
    std::string good = writeFile("good.yml", R"(%YAML:1.0
---
image_width: 1280
image_height: 720
camera_matrix: !!opencv-matrix
   rows: 3
   cols: 3
   dt: d
   data: [ 1000., 0., 640., 0., 1010., 360., 0., 0., 1. ]
distortion_coefficients: !!opencv-matrix
   rows: 1
   cols: 5
   dt: d
   data: [ 0.1, -0.2, 0., 0., 0. ]
)");
    CameraIntrinsics k = CameraIntrinsics::load(good);
    EXPECT_DOUBLE_EQ(k.fx, 1000);
    EXPECT_DOUBLE_EQ(k.fy, 1010);
    EXPECT_EQ(k.distortion.total(), 5u);
    CameraIntrinsics half = k.scaledTo(640, 360);
    EXPECT_DOUBLE_EQ(half.fx, 500);
    EXPECT_NEAR(half.cx, 319.75, 1e-9);

    struct Case {
        std::string name, text, message;
    } cases[] = {
        {"text.yml", "this is not yaml: [", "not a readable OpenCV YAML file"},
        {"nomatrix.yml", "%YAML:1.0\n---\nimage_width: 640\nimage_height: 480\n",
         "camera_matrix: expected a 3x3 matrix"},
        {"nosize.yml",
         "%YAML:1.0\n---\ncamera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
         "   data: [ 500., 0., 320., 0., 500., 240., 0., 0., 1. ]\n",
         "image_width and image_height: expected positive sizes"},
        {"zero.yml",
         "%YAML:1.0\n---\nimage_width: 640\nimage_height: 480\ncamera_matrix: !!opencv-matrix\n"
         "   rows: 3\n   cols: 3\n   dt: d\n   data: [ 0., 0., 320., 0., 500., 240., 0., 0., 1. "
         "]\n",
         "camera_matrix: expected positive focal lengths"},
        {"distortion.yml",
         "%YAML:1.0\n---\nimage_width: 640\nimage_height: 480\ncamera_matrix: !!opencv-matrix\n"
         "   rows: 3\n   cols: 3\n   dt: d\n   data: [ 500., 0., 320., 0., 500., 240., 0., 0., 1. "
         "]\n"
         "distortion_coefficients: !!opencv-matrix\n   rows: 1\n   cols: 3\n   dt: d\n"
         "   data: [ 0.1, 0.1, 0.1 ]\n",
         "distortion_coefficients: expected 4, 5, 8, 12 or 14 values, found 3"},
    };
    for (const Case& c : cases) {
        std::string file = writeFile(c.name, c.text);
        try {
            CameraIntrinsics::load(file);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), file + ": " + c.message) << c.name;
        }
    }
    EXPECT_THROW(CameraIntrinsics::load("/no/such/calibration.yml"), std::runtime_error);
}

TEST(OneEuroFilter, SmoothsAStillSignalAndFollowsAMove) {
    OneEuroFilter filter(0.8, 0.3, 1.0);
    std::mt19937 engine(3);
    std::normal_distribution<double> noise(0, 1);
    double t = 0, sumRaw = 0, sumFiltered = 0;
    EXPECT_EQ(filter.filter(100, t), 100); // the first value passes
    for (int i = 0; i < 300; ++i) {
        t += 1.0 / 30;
        double raw = 100 + noise(engine);
        double f = filter.filter(raw, t);
        if (i > 30) {
            sumRaw += (raw - 100) * (raw - 100);
            sumFiltered += (f - 100) * (f - 100);
        }
    }
    EXPECT_LT(std::sqrt(sumFiltered), 0.6 * std::sqrt(sumRaw));
    // A fast move of 300 units a second: the filter trails by a few frames at most.
    double value = 100, f = 100;
    for (int i = 0; i < 30; ++i) {
        t += 1.0 / 30;
        value += 10;
        f = filter.filter(value, t);
    }
    EXPECT_LT(value - f, 30);
    // A time that does not advance changes nothing.
    EXPECT_EQ(filter.filter(0, t), f);
}

TEST(SyntheticPath, AVisitsEventsHappenOnceThenTheCardStaysInView) {
    for (auto kind : {SyntheticPath::Kind::Visit, SyntheticPath::Kind::FloorVisit}) {
        SyntheticPath path(kind);
        bool covered = false, dimmed = false;
        for (double t = 0; t < 30; t += 0.1) {
            covered |= path.at(t).occlusion > 0.3f;
            dimmed |= path.at(t).exposure < 0.6f;
        }
        EXPECT_TRUE(covered && dimmed) << static_cast<int>(kind);
        // Lingering afterwards (a visit waiting for the idle reset): no hand, no dim spell, and
        // the camera keeps looking at the card instead of away from it.
        for (double t = 30; t < 200; t += 0.25) {
            SyntheticMoment m = path.at(t);
            ASSERT_EQ(m.occlusion, 0) << t;
            ASSERT_EQ(m.exposure, 1) << t;
            Vec3 towardCard = glm::normalize(-m.cameraPosition);
            Vec3 looking = m.cameraRotation * Vec3(0, 0, 1);
            ASSERT_GT(glm::dot(towardCard, looking), 0.97f) << t;
        }
    }
}
