#include "platform/ar/cv/CaptureCameraSource.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

#include <filesystem>

namespace refit::ar {

CaptureCameraSource::CaptureCameraSource(Kind kind, std::string location, int width, int height)
    : kind_(kind), location_(std::move(location)), width_(width), height_(height) {
    open();
}

bool CaptureCameraSource::open() {
    failed_ = false;
    error_.clear();
    try {
        if (kind_ == Kind::Device) {
            if (!std::filesystem::exists(location_)) {
                error_ = "no such device";
                return false;
            }
            capture_.open(location_, cv::CAP_V4L2);
            if (capture_.isOpened()) {
                capture_.set(cv::CAP_PROP_FRAME_WIDTH, width_);
                capture_.set(cv::CAP_PROP_FRAME_HEIGHT, height_);
            }
        } else {
            if (!std::filesystem::is_regular_file(location_)) {
                error_ = "no such file";
                return false;
            }
            capture_.open(location_, cv::CAP_FFMPEG);
            if (capture_.isOpened()) {
                double fps = capture_.get(cv::CAP_PROP_FPS);
                fileFps_ = fps > 1 && fps < 240 ? fps : 30;
            }
        }
    } catch (const cv::Exception& e) {
        error_ = e.what();
        return false;
    }
    if (!capture_.isOpened()) {
        error_ = kind_ == Kind::Device ? "the device does not open as a V4L2 camera"
                                       : "not a video file that can be read";
        return false;
    }
    cv::Mat probe;
    if (!capture_.read(probe) || probe.empty()) {
        capture_.release();
        error_ = "no picture could be read";
        return false;
    }
    last_ = probe;
    fileFrames_ = 1;
    if (!calibrated_ || intrinsics_.width != probe.cols || intrinsics_.height != probe.rows)
        intrinsics_ = calibrated_ ? intrinsics_.scaledTo(probe.cols, probe.rows)
                                  : CameraIntrinsics::forResolution(probe.cols, probe.rows);
    return true;
}

bool CaptureCameraSource::reopen() {
    capture_.release();
    return open();
}

void CaptureCameraSource::setIntrinsics(const CameraIntrinsics& intrinsics) {
    calibrated_ = true;
    intrinsics_ = intrinsics;
    if (!last_.empty() && (intrinsics.width != last_.cols || intrinsics.height != last_.rows))
        intrinsics_ = intrinsics.scaledTo(last_.cols, last_.rows);
}

bool CaptureCameraSource::read(double time, CameraFrame& frame) {
    if (!isOpen())
        return false;
    cv::Mat picture;
    try {
        if (kind_ == Kind::File) {
            // Play at the file's rate against the frame clock; loop at the end.
            if (fileStart_ < 0)
                fileStart_ = time;
            auto due = static_cast<std::int64_t>((time - fileStart_) * fileFps_) + 1;
            picture = last_;
            while (fileFrames_ < due) {
                cv::Mat next;
                if (!capture_.read(next) || next.empty()) {
                    capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
                    if (!capture_.read(next) || next.empty()) {
                        failed_ = true;
                        return false;
                    }
                    fileStart_ = time;
                    fileFrames_ = due = 1;
                }
                ++fileFrames_;
                picture = next;
            }
        } else if (!capture_.read(picture) || picture.empty()) {
            failed_ = true;
            return false;
        }
    } catch (const cv::Exception&) {
        failed_ = true;
        return false;
    }
    last_ = picture;
    if (picture.channels() == 1)
        cv::cvtColor(picture, frame.color, cv::COLOR_GRAY2BGR);
    else
        frame.color = picture.clone();
    cv::cvtColor(frame.color, frame.gray, cv::COLOR_BGR2GRAY);
    frame.index = index_++;
    frame.time = time;
    return true;
}

std::string CaptureCameraSource::findDevice() {
    for (int i = 0; i < 10; ++i) {
        std::string path = fmt::format("/dev/video{}", i);
        if (!std::filesystem::exists(path))
            continue;
        CaptureCameraSource probe(Kind::Device, path);
        if (probe.isOpen())
            return path;
    }
    return {};
}

} // namespace refit::ar
