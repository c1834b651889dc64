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

// Readies a kept buffer to take a new picture in place: one whose pixels someone else still
// holds (a frame kept by its reader) or that wraps pixels it does not own is let go first, so
// that writing never changes what another holder sees.
inline void ownBuffer(cv::Mat& m) {
    if (!m.empty() && (!m.u || m.u->refcount > 1))
        m.release();
}

} // namespace refit::ar
