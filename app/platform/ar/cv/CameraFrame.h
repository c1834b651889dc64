#pragma once
// One picture from a camera source: colour (BGR) and grey, its number and its time.

#include <opencv2/core.hpp>

#include <cstdint>

namespace refit::ar {

struct CameraFrame {
    cv::Mat color; // CV_8UC3, BGR
    cv::Mat gray;  // CV_8UC1
    std::int64_t index = -1;
    double time = 0; // seconds, the source's clock
};

} // namespace refit::ar
