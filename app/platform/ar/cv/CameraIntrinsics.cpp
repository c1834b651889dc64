/*
 * Builds a pinhole model from a field of view or a calibration file and converts it to other
 * picture sizes. Pixel centres lie at integer coordinates throughout, which shapes both the
 * default centre and the scaling. load accepts a file only after checking its sizes, matrix and
 * distortion, and throws otherwise.
 */
#include "platform/ar/cv/CameraIntrinsics.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace refit::ar {

CameraIntrinsics CameraIntrinsics::forResolution(int width, int height,
                                                 double horizontalFovDegrees) {
    CameraIntrinsics k;
    k.width = width;
    k.height = height;
    // Dividing by 360 rather than 180 gives half the angle in radians. For width 640 and 60
    // degrees this is 320 / tan(30°), about 554 pixels; using it for both axes assumes square
    // pixels.
    k.fx = k.fy = 0.5 * width / std::tan(horizontalFovDegrees * CV_PI / 360.0);
    k.cx = 0.5 * (width - 1); // pixel centres at integers: the middle of the picture
    k.cy = 0.5 * (height - 1);
    return k;
}

CameraIntrinsics CameraIntrinsics::load(const std::string& file) {
    if (!std::filesystem::is_regular_file(file))
        throw std::runtime_error(fmt::format("{}: no such calibration file", file));
    cv::FileStorage fs;
    try {
        // The empty message is never seen: the catch below replaces it, giving a refused open and
        // an OpenCV exception the same text.
        if (!fs.open(file, cv::FileStorage::READ))
            throw std::runtime_error("");
    } catch (...) {
        throw std::runtime_error(fmt::format("{}: not a readable OpenCV YAML file", file));
    }
    cv::Mat m;
    CameraIntrinsics k;
    try {
        fs["camera_matrix"] >> m;
        fs["distortion_coefficients"] >> k.distortion;
        k.width = static_cast<int>(fs["image_width"].real());
        k.height = static_cast<int>(fs["image_height"].real());
    } catch (const cv::Exception&) {
        throw std::runtime_error(fmt::format("{}: camera_matrix or distortion_coefficients is "
                                             "not a matrix",
                                             file));
    }
    if (m.rows != 3 || m.cols != 3)
        throw std::runtime_error(fmt::format("{}: camera_matrix: expected a 3x3 matrix", file));
    if (k.width <= 0 || k.height <= 0)
        throw std::runtime_error(
            fmt::format("{}: image_width and image_height: expected positive sizes", file));
    // at<double> reads raw elements, so the matrix must hold doubles whatever type the file used.
    m.convertTo(m, CV_64F);
    k.fx = m.at<double>(0, 0);
    k.fy = m.at<double>(1, 1);
    k.cx = m.at<double>(0, 2);
    k.cy = m.at<double>(1, 2);
    // Written as a negation so that a NaN focal length fails as well.
    if (!(k.fx > 0 && k.fy > 0 && std::isfinite(k.cx) && std::isfinite(k.cy)))
        throw std::runtime_error(
            fmt::format("{}: camera_matrix: expected positive focal lengths", file));
    if (!k.distortion.empty()) {
        k.distortion.convertTo(k.distortion, CV_64F);
        int n = static_cast<int>(k.distortion.total());
        if (n != 4 && n != 5 && n != 8 && n != 12 && n != 14)
            throw std::runtime_error(fmt::format(
                "{}: distortion_coefficients: expected 4, 5, 8, 12 or 14 values, found {}", file,
                n));
        // One single-channel row, as countNonZero takes only one channel. Coefficients that are
        // all zero become an empty matrix, the form that means no distortion.
        k.distortion = k.distortion.reshape(1, 1);
        if (cv::countNonZero(k.distortion) == 0)
            k.distortion = cv::Mat();
    }
    return k;
}

CameraIntrinsics CameraIntrinsics::scaledTo(int newWidth, int newHeight) const {
    CameraIntrinsics k = *this;
    double sx = static_cast<double>(newWidth) / width;
    double sy = static_cast<double>(newHeight) / height;
    k.width = newWidth;
    k.height = newHeight;
    k.fx *= sx;
    // The half pixel moves the origin to the picture's edge for scaling and back again. From 640
    // to 1280 wide, 319.5 becomes 320 * 2 - 0.5 = 639.5, still the middle. The distortion is left
    // alone because its coefficients apply to normalized coordinates, not pixels.
    k.cx = (cx + 0.5) * sx - 0.5;
    k.fy *= sy;
    k.cy = (cy + 0.5) * sy - 0.5;
    return k;
}

double CameraIntrinsics::verticalFovDegrees() const {
    // Uses fy and the full height: 480 with fy 554 gives about 47 degrees. The principal point is
    // not considered.
    return 2.0 * std::atan(0.5 * height / fy) * 180.0 / CV_PI;
}

} // namespace refit::ar
