/*
 * Configures ORB or AKAZE for camera frames and for target pictures, and maps target keypoints
 * back to full-size pixels. Both sides must use the same kind, or their descriptors cannot be
 * compared.
 */
#include "platform/ar/cv/Features.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace refit::ar {

const char* featureKindName(FeatureKind kind) {
    return kind == FeatureKind::Orb ? "orb" : "akaze";
}

cv::Ptr<cv::Feature2D> makeFrameDetector(FeatureKind kind, int maxFeatures) {
    // AKAZE takes no feature limit here, so maxFeatures affects ORB alone.
    if (kind == FeatureKind::Akaze)
        return cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.0008f, 4, 4);
    return cv::ORB::create(maxFeatures, 1.2f, 8, 19, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
}

FeatureSet extractTargetFeatures(const cv::Mat& gray, FeatureKind kind, int referenceWidth) {
    FeatureSet out;
    if (gray.empty())
        return out;
    // Capped at 1, so a picture narrower than the reference is not enlarged.
    double scale = std::min(1.0, static_cast<double>(referenceWidth) / gray.cols);
    cv::Mat small;
    cv::resize(gray, small, {}, scale, scale, cv::INTER_AREA);
    cv::Ptr<cv::Feature2D> detector =
        kind == FeatureKind::Akaze
            ? cv::Ptr<cv::Feature2D>(
                  cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.0005f, 4, 4))
            : cv::Ptr<cv::Feature2D>(
                  cv::ORB::create(1500, 1.2f, 8, 19, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12));
    detector->detectAndCompute(small, cv::noArray(), out.keypoints, out.descriptors);
    for (cv::KeyPoint& k : out.keypoints) {
        // Pixel centres sit at whole coordinates, hence the half-pixel shifts: at scale 0.5, x =
        // 100 becomes 200.5, midway between the source pixels 200 and 201 it covers.
        k.pt.x = static_cast<float>((k.pt.x + 0.5) / scale - 0.5);
        k.pt.y = static_cast<float>((k.pt.y + 0.5) / scale - 0.5);
        k.size = static_cast<float>(k.size / scale);
    }
    return out;
}

std::string featureSettingsKey(FeatureKind kind, int referenceWidth) {
    return fmt::format("{}-{}-v1", featureKindName(kind), referenceWidth);
}

} // namespace refit::ar
