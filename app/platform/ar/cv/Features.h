#pragma once
// Keypoints and binary descriptors of a picture, by ORB or AKAZE, with the settings the tracker
// uses for the targets and for camera frames.

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <string>
#include <vector>

namespace refit::ar {

enum class FeatureKind { Orb, Akaze };
const char* featureKindName(FeatureKind kind);

struct FeatureSet {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors; // one row per keypoint, CV_8U
};

// A detector for camera frames.
cv::Ptr<cv::Feature2D> makeFrameDetector(FeatureKind kind, int maxFeatures = 1000);
// The target's features, extracted from the card picture shrunk to referenceWidth pixels (about
// the size it has in a camera frame), with keypoints in the full picture's pixels.
FeatureSet extractTargetFeatures(const cv::Mat& gray, FeatureKind kind, int referenceWidth = 640);
// What the features depend on besides the picture: part of the cache key.
std::string featureSettingsKey(FeatureKind kind, int referenceWidth = 640);

} // namespace refit::ar
