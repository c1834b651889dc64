#pragma once
// A camera's pinhole model: focal lengths and principal point in pixels for one image size, and
// the lens distortion, as OpenCV's calibration writes them.

#include <opencv2/core.hpp>

#include <string>

namespace refit::ar {

struct CameraIntrinsics {
    int width = 640;
    int height = 480;
    double fx = 0, fy = 0, cx = 0, cy = 0;
    cv::Mat distortion; // empty: none

    // A pinhole of the given horizontal field of view with the principal point at the centre.
    static CameraIntrinsics forResolution(int width, int height, double horizontalFovDegrees = 60);
    // Reads OpenCV's calibration YAML (camera_matrix, distortion_coefficients, image_width,
    // image_height). Throws std::runtime_error naming the file and what is wrong.
    static CameraIntrinsics load(const std::string& file);
    // The same camera for another image size (the calibration was made at a different one).
    CameraIntrinsics scaledTo(int newWidth, int newHeight) const;

    cv::Matx33d matrix() const { return {fx, 0, cx, 0, fy, cy, 0, 0, 1}; }
    double verticalFovDegrees() const;
};

} // namespace refit::ar
