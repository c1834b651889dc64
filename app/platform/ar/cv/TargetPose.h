#pragma once
// A target's pose in OpenCV's camera frame (x right, y down, z forward), with the card's own frame
// in metres: origin at its centre, x toward the picture's right, y toward its bottom, z into the
// card. Converts to the engine's frames (x right, y up, z forward; the card in its x-z plane,
// face toward +y, top toward +z), which are mirrored against OpenCV's.

#include "platform/math/Types.h"

#include <opencv2/core.hpp>

namespace refit::ar {

struct TargetPose {
    cv::Matx33d rotation = cv::Matx33d::eye();
    cv::Vec3d translation{0, 0, 1};

    static TargetPose fromRodrigues(const cv::Vec3d& rvec, const cv::Vec3d& tvec);
    cv::Vec3d rodrigues() const;
    // Where a point of the card (metres, card frame) lands in the camera frame.
    cv::Vec3d apply(const cv::Vec3d& cardPoint) const { return rotation * cardPoint + translation; }

    // The pose in the engine's camera frame, and back.
    void toEngine(Vec3& position, Quat& rotationOut) const;
    static TargetPose fromEngine(const Vec3& position, const Quat& rotation);
};

// Angle between two poses' rotations, in degrees.
double rotationDifferenceDegrees(const TargetPose& a, const TargetPose& b);

} // namespace refit::ar
