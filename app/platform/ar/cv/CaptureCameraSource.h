#pragma once
// A camera device through FFmpeg's V4L2 input, or a recorded video file through FFmpeg's file
// reader. A file plays at its own frame rate against the frame times it is given and loops.
// FFmpeg's device library (with its own many dependencies) is loaded only when a device is opened.

#include "platform/ar/cv/CameraSource.h"

#include <memory>

namespace refit::ar {

class CaptureCameraSource : public CameraSource {
public:
    enum class Kind { Device, File };
    // Opens at once; isOpen() says whether it worked (the reason is in lastError()).
    CaptureCameraSource(Kind kind, std::string location, int width = 640, int height = 480);
    ~CaptureCameraSource() override;

    std::string description() const override { return location_; }
    bool isOpen() const override { return input_ && !failed_; }
    bool read(double time, CameraFrame& frame) override;
    bool reopen() override;
    const CameraIntrinsics& intrinsics() const override { return intrinsics_; }
    void setIntrinsics(const CameraIntrinsics& intrinsics) override;
    const std::string& lastError() const { return error_; }

    // The first video device that opens (/dev/video0 .. 9); empty when none.
    static std::string findDevice();

private:
    struct Input;
    bool open();
    Kind kind_;
    std::string location_;
    int width_, height_;
    std::unique_ptr<Input> input_;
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
