#pragma once
// A camera device through OpenCV's V4L2 capture, or a recorded video file through OpenCV's file
// reader. A file plays at its own frame rate against the frame times it is given and loops.

#include "platform/ar/cv/CameraSource.h"

#include <opencv2/videoio.hpp>

namespace refit::ar {

class CaptureCameraSource : public CameraSource {
public:
    enum class Kind { Device, File };
    // Opens at once; isOpen() says whether it worked (the reason is in lastError()).
    CaptureCameraSource(Kind kind, std::string location, int width = 640, int height = 480);

    std::string description() const override { return location_; }
    bool isOpen() const override { return capture_.isOpened() && !failed_; }
    bool read(double time, CameraFrame& frame) override;
    bool reopen() override;
    const CameraIntrinsics& intrinsics() const override { return intrinsics_; }
    void setIntrinsics(const CameraIntrinsics& intrinsics) override;
    const std::string& lastError() const { return error_; }

    // The first video device that opens (/dev/video0 .. 9); empty when none.
    static std::string findDevice();

private:
    bool open();
    Kind kind_;
    std::string location_;
    int width_, height_;
    cv::VideoCapture capture_;
    CameraIntrinsics intrinsics_;
    bool calibrated_ = false;
    bool failed_ = false;
    std::string error_;
    std::int64_t index_ = 0;
    double fileFps_ = 30;
    double fileStart_ = -1;
    std::int64_t fileFrames_ = 0;
    cv::Mat last_;
};

} // namespace refit::ar
