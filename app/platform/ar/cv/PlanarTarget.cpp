/*
 * Builds the flat pictures the tracker looks for, with their width in metres and their features.
 * loadTarget() reads a JSON description and the picture it names, checks both and gets the
 * features through a cache file beside the picture; makeTarget() starts from a picture in memory
 * and uses neither checks nor cache. The geometry methods turn pixels into metres on the card,
 * measured from its middle.
 */
#include "platform/ar/cv/PlanarTarget.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace refit::ar {

// Pixel centres lie on whole numbers, hence the 0.5. In a picture 100 pixels wide, pixel 49.5 maps
// to x = 0 and the left edge at -0.5 to -50 pixel widths; y grows down the picture.
cv::Point3f PlanarTarget::cardPoint(const cv::Point2f& pixel) const {
    double s = metresPerPixel();
    return {static_cast<float>((pixel.x + 0.5 - 0.5 * gray.cols) * s),
            static_cast<float>((pixel.y + 0.5 - 0.5 * gray.rows) * s), 0.0f};
}

// The outer edges of the border pixels, from the top left by way of the top right. cornerPoints()
// keeps this order, so the two lists pair up by index.
std::vector<cv::Point2f> PlanarTarget::cornerPixels() const {
    float w = static_cast<float>(gray.cols) - 0.5f, h = static_cast<float>(gray.rows) - 0.5f;
    return {{-0.5f, -0.5f}, {w, -0.5f}, {w, h}, {-0.5f, h}};
}

std::vector<cv::Point3f> PlanarTarget::cornerPoints() const {
    std::vector<cv::Point3f> out;
    for (const cv::Point2f& p : cornerPixels())
        out.push_back(cardPoint(p));
    return out;
}

// The mapping of cardPoint() as a matrix for homogeneous pixels; the two have to change together.
cv::Matx33d PlanarTarget::pixelToCard() const {
    double s = metresPerPixel();
    return {s, 0, (0.5 - 0.5 * gray.cols) * s, 0, s, (0.5 - 0.5 * gray.rows) * s, 0, 0, 1};
}

namespace {
// The result goes into the cache key, so a change here makes every stored feature file stale.
std::uint64_t fnv1a(const std::string& bytes, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

cv::Mat decodePicture(std::string_view bytes) {
    ImageProblem problem;
    std::optional<DecodedImage> image = decodeImage(bytes, problem);
    if (!image)
        return {};
    // Only borrows the decoded bytes; the conversion below writes to memory of its own, so the
    // result outlives image.
    cv::Mat rgba(image->height, image->width, CV_8UC4, image->rgba.data());
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

std::string featureCacheFile(const std::string& pictureFile, FeatureKind kind) {
    return fmt::format("{}.{}.features.yml.gz", pictureFile, featureKindName(kind));
}

FeatureSet cachedFeatures(const std::string& pictureFile, const cv::Mat& gray, FeatureKind kind) {
    // The key covers the file's bytes and the extraction settings, but not gray, which therefore
    // has to be the picture from that same file.
    std::string key =
        fmt::format("{:016x}-{}", fnv1a(readBytes(pictureFile)), featureSettingsKey(kind));
    std::string cache = featureCacheFile(pictureFile, kind);
    if (std::filesystem::exists(cache)) {
        try {
            cv::FileStorage fs(cache, cv::FileStorage::READ);
            std::string stored;
            fs["key"] >> stored;
            if (stored == key) {
                FeatureSet f;
                cv::read(fs["keypoints"], f.keypoints);
                fs["descriptors"] >> f.descriptors;
                // Each keypoint needs its own descriptor row, so an empty or uneven set is made
                // again.
                if (!f.keypoints.empty() &&
                    f.descriptors.rows == static_cast<int>(f.keypoints.size()))
                    return f;
            }
        } catch (const cv::Exception&) {
        }
        logInfo("AR target features: {} is stale or unreadable, made again", cache);
    }
    FeatureSet f = extractTargetFeatures(gray, kind);
    try {
        // Written under another name and renamed only after the inner block has closed the
        // storage, so a write that breaks off does not leave half a file under the cache's name.
        // The ending stays .yml.gz because OpenCV picks format and compression by it.
        std::string temporary = cache + ".part.yml.gz";
        {
            cv::FileStorage fs(temporary, cv::FileStorage::WRITE);
            fs << "key" << key;
            cv::write(fs, "keypoints", f.keypoints);
            fs << "descriptors" << f.descriptors;
        }
        std::filesystem::rename(temporary, cache);
    } catch (const std::exception& e) {
        // A folder that cannot be written to only costs a new extraction next time.
        logWarning("AR target features: cannot write {}: {}", cache, e.what());
    }
    return f;
}

PlanarTarget makeTarget(std::string name, const cv::Mat& picture, double physicalWidth,
                        FeatureKind kind) {
    PlanarTarget t;
    t.name = std::move(name);
    // Cloned, so later changes to the caller's picture do not reach the target. Pictures with one
    // or four channels leave color empty.
    if (picture.channels() == 3)
        t.color = picture.clone();
    if (picture.channels() == 1)
        t.gray = picture.clone();
    else
        cv::cvtColor(picture, t.gray,
                     picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    t.physicalWidth = physicalWidth;
    t.features = extractTargetFeatures(t.gray, kind);
    return t;
}

// The checks below report a bad description or picture as TargetError, with the path in the
// message; syncTargets() logs it and gives the name up.
PlanarTarget loadTarget(AssetStore& assets, const std::string& name, FeatureKind kind) {
    std::string descriptionPath = fmt::format("targets/{}.json", name);
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(assets.readText(descriptionPath));
    } catch (const AssetError& e) {
        throw TargetError(e.what());
    } catch (const nlohmann::json::exception& e) {
        throw TargetError(fmt::format("{}: not valid JSON: {}", descriptionPath, e.what()));
    }
    if (!description.is_object() || !description.contains("image") ||
        !description["image"].is_string())
        throw TargetError(
            fmt::format("{}: /image: expected the picture's file name", descriptionPath));
    double width = description.value("physicalWidth", 0.0);
    if (!description.contains("physicalWidth") || !description["physicalWidth"].is_number() ||
        !(width > 0))
        throw TargetError(fmt::format("{}: /physicalWidth: expected a positive width in metres",
                                      descriptionPath));
    std::string imagePath = "targets/" + description["image"].get<std::string>();
    std::string file;
    try {
        file = assets.resolve(imagePath).string();
    } catch (const AssetError& e) {
        throw TargetError(e.what());
    }
    if (!std::filesystem::is_regular_file(file))
        throw TargetError(fmt::format("{}: the target picture is missing", imagePath));
    cv::Mat color = decodePicture(readBytes(file)), gray;
    if (!color.empty())
        cv::cvtColor(color, gray, cv::COLOR_BGR2GRAY);
    // A picture that did not decode leaves gray empty and is refused here as well.
    if (gray.empty() || gray.cols < 64 || gray.rows < 64)
        throw TargetError(fmt::format("{}: the target picture does not decode as an image of at "
                                      "least 64x64 pixels",
                                      imagePath));
    PlanarTarget t;
    t.name = name;
    t.gray = gray;
    t.color = color;
    t.physicalWidth = width;
    t.features = cachedFeatures(file, gray, kind);
    // Checked after the cache, so stored features have to meet the same minimum as fresh ones.
    if (t.features.keypoints.size() < 30)
        throw TargetError(fmt::format("{}: the target picture has too little texture to be "
                                      "tracked ({} features)",
                                      imagePath, t.features.keypoints.size()));
    return t;
}

} // namespace refit::ar
