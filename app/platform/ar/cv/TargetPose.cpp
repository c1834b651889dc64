/*
 * Converts a card's pose between rotation vector, rotation matrix and the engine's position and
 * quaternion. toEngine() and fromEngine() undo each other, up to float rounding, through the same
 * two constant axis changes.
 */
#include "platform/ar/cv/TargetPose.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>

namespace refit::ar {

namespace {
// OpenCV camera -> engine camera: flip y.
const cv::Matx33d CameraFlip{1, 0, 0, 0, -1, 0, 0, 0, 1};
// Card frame -> engine target frame: x stays, card y (down the picture) is engine -z, card z
// (into the card) is engine -y.
const cv::Matx33d CardToTarget{1, 0, 0, 0, 0, -1, 0, -1, 0};
} // namespace

TargetPose TargetPose::fromRodrigues(const cv::Vec3d& rvec, const cv::Vec3d& tvec) {
    TargetPose p;
    cv::Rodrigues(rvec, p.rotation);
    p.translation = tvec;
    return p;
}

cv::Vec3d TargetPose::rodrigues() const {
    cv::Vec3d r;
    cv::Rodrigues(rotation, r);
    return r;
}

void TargetPose::toEngine(Vec3& position, Quat& rotationOut) const {
    // Read from the right: target frame to card frame, then the pose, then the flip into the
    // engine's camera. Each axis change alone is a mirror (determinant -1); the two together leave
    // a proper rotation, which a quaternion can hold. Dropping one would break that.
    cv::Matx33d r = CameraFlip * rotation * CardToTarget.t();
    cv::Vec3d t = CameraFlip * translation;
    glm::mat3 m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[col][row] = static_cast<float>(r(row, col));
    rotationOut = glm::normalize(glm::quat_cast(m));
    position = Vec3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
}

TargetPose TargetPose::fromEngine(const Vec3& position, const Quat& rotation) {
    glm::mat3 m = glm::mat3_cast(rotation);
    cv::Matx33d r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r(row, col) = m[col][row];
    TargetPose p;
    p.rotation = CameraFlip.t() * r * CardToTarget;
    p.translation = CameraFlip.t() * cv::Vec3d(position.x, position.y, position.z);
    return p;
}

double rotationDifferenceDegrees(const TargetPose& a, const TargetPose& b) {
    cv::Matx33d d = a.rotation.t() * b.rotation;
    // The trace of a rotation is 1 + 2 cos(angle), so a trace of 1 means 90 degrees. Rounding can
    // push the cosine past 1, where acos gives NaN.
    double c = std::clamp((cv::trace(d) - 1.0) / 2.0, -1.0, 1.0);
    return std::acos(c) * 180.0 / CV_PI;
}

} // namespace refit::ar
