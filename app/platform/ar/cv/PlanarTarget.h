#pragma once
// A printed image target: its picture, its printed width and its features. A target is described
// in the project by targets/<name>.json ({"image": "<name>.png", "physicalWidth": metres}); its
// features are cached beside the picture (<image>.orb.features.yml.gz) and made again when the
// picture or the feature settings changed.

#include "platform/ar/cv/Features.h"

#include <opencv2/core.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace refit {
class AssetStore;
}

namespace refit::ar {

class TargetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PlanarTarget {
    std::string name;
    cv::Mat gray;
    cv::Mat color;              // BGR, for drawing the card in the synthetic view
    double physicalWidth = 0.4; // metres
    FeatureSet features;

    double metresPerPixel() const { return physicalWidth / gray.cols; }
    double physicalHeight() const { return metresPerPixel() * gray.rows; }
    // A picture pixel on the card, in metres in the card's frame (origin at its centre).
    cv::Point3f cardPoint(const cv::Point2f& pixel) const;
    // The picture's corners in pixels: top left, top right, bottom right, bottom left.
    std::vector<cv::Point2f> cornerPixels() const;
    std::vector<cv::Point3f> cornerPoints() const;
    // Card pixels to card metres (z = 0) as a 3x3 matrix.
    cv::Matx33d pixelToCard() const;
};

// Loads targets/<name>.json from the assets. Throws TargetError naming the file and what is wrong
// (missing, not JSON, an image that does not decode, a width that is not positive).
PlanarTarget loadTarget(AssetStore& assets, const std::string& name,
                        FeatureKind kind = FeatureKind::Orb);
// A target from a picture in memory (synthetic and test targets); features made at once.
PlanarTarget makeTarget(std::string name, const cv::Mat& picture, double physicalWidth,
                        FeatureKind kind = FeatureKind::Orb);

// The picture in an image file's bytes (PNG or JPEG), decoded by the process's one image decoder,
// as BGR; empty when the bytes are no image or one too large to decode.
cv::Mat decodePicture(std::string_view bytes);

// The feature cache beside a picture file: read when its key (the picture's bytes and the
// settings) matches, else made and written (atomically; a cache that cannot be written is only
// logged).
FeatureSet cachedFeatures(const std::string& pictureFile, const cv::Mat& gray, FeatureKind kind);
std::string featureCacheFile(const std::string& pictureFile, FeatureKind kind);

} // namespace refit::ar
