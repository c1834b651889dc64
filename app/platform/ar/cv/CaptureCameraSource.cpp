#include "platform/ar/cv/CaptureCameraSource.h"

#include "platform/ffmpeg/FfmpegLibraries.h"

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace refit::ar {

namespace {
// FFmpeg's own messages would go to stderr; the source reports its failures itself.
void quietFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg's device library brings many libraries of its own (sound servers, X, SDL, capture
// cards), a sizeable share of the process's memory: it is loaded the first time a device is
// opened, so that a run without a camera never maps them. Its devices then register with
// libavformat. Empty when that worked, else why not.
const std::string& loadDeviceInputs() {
    static std::once_flag once;
    static std::string error;
    std::call_once(once, [] {
        std::string name = fmt::format("libavdevice.so.{}", LIBAVDEVICE_VERSION_MAJOR);
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            error = fmt::format("cannot load {}: {}", name, reason ? reason : "unknown");
            return;
        }
        auto registerAll = reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all"));
        if (!registerAll) {
            error = fmt::format("{} registers no devices", name);
            return;
        }
        registerAll();
    });
    return error;
}
} // namespace

// An open input with its video decoder, giving BGR pictures.
struct CaptureCameraSource::Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int stream = -1;
    bool draining = false; // the input is over; the decoder gives what it still holds

    ~Input() {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // False when the input does not open or has no video stream that decodes.
    bool open(const std::string& location, const AVInputFormat* inputFormat,
              AVDictionary** options) {
        if (avformat_open_input(&format, location.c_str(), inputFormat, options) < 0) {
            format = nullptr;
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        // One picture at a time: frame threads would each hold pictures of their own.
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return frame && packet;
    }

    double frameRate() const {
        AVRational rate = av_guess_frame_rate(format, format->streams[stream], nullptr);
        return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    }

    // The next picture; false at the end of the input or when it cannot be read. Packets that
    // do not decode are skipped.
    bool next(cv::Mat& bgr) {
        for (;;) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                bool converted = convert(bgr);
                av_frame_unref(frame);
                return converted;
            }
            if (r != AVERROR(EAGAIN) || draining)
                return false;
            if (av_read_frame(format, packet) < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                r = avcodec_send_packet(codec, packet);
                if (r < 0 && r != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    return false;
                }
            }
            av_packet_unref(packet);
        }
    }

    // Back to the first picture.
    bool rewind() {
        avcodec_flush_buffers(codec);
        draining = false;
        const AVStream* s = format->streams[stream];
        std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        return av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD) >= 0;
    }

private:
    bool convert(cv::Mat& bgr) {
        if (frame->width <= 0 || frame->height <= 0)
            return false;
        scale = sws_getCachedContext(
            scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale)
            return false;
        bgr.create(frame->height, frame->width, CV_8UC3);
        std::uint8_t* planes[4] = {bgr.data, nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(bgr.step), 0, 0, 0};
        return sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides) ==
               frame->height;
    }
};

CaptureCameraSource::CaptureCameraSource(Kind kind, std::string location, int width, int height)
    : kind_(kind), location_(std::move(location)), width_(width), height_(height) {
    open();
}

CaptureCameraSource::~CaptureCameraSource() = default;

bool CaptureCameraSource::open() {
    failed_ = false;
    error_.clear();
    input_.reset();
    if (const std::string& problem = ffmpeg::openLibraries(); !problem.empty()) {
        error_ = problem;
        return false;
    }
    quietFfmpeg();
    auto input = std::make_unique<Input>();
    AVDictionary* options = nullptr;
    bool opened = false;
    if (kind_ == Kind::Device) {
        if (!std::filesystem::exists(location_)) {
            error_ = "no such device";
            return false;
        }
        if (const std::string& problem = loadDeviceInputs(); !problem.empty()) {
            error_ = fmt::format("the device does not open as a V4L2 camera ({})", problem);
            return false;
        }
        const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
        // The driver picks the nearest size it has when it has not this one.
        av_dict_set(&options, "video_size", fmt::format("{}x{}", width_, height_).c_str(), 0);
        opened = v4l2 && input->open(location_, v4l2, &options);
        if (!opened)
            error_ = "the device does not open as a V4L2 camera";
    } else {
        if (!std::filesystem::is_regular_file(location_)) {
            error_ = "no such file";
            return false;
        }
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        opened = input->open(location_, nullptr, &options);
        if (opened) {
            double fps = input->frameRate();
            fileFps_ = fps > 1 && fps < 240 ? fps : 30;
        } else {
            error_ = "not a video file that can be read";
        }
    }
    av_dict_free(&options);
    if (!opened)
        return false;
    cv::Mat probe;
    if (!input->next(probe) || probe.empty()) {
        error_ = "no picture could be read";
        return false;
    }
    input_ = std::move(input);
    last_ = probe;
    fileFrames_ = 1;
    if (!calibrated_ || intrinsics_.width != probe.cols || intrinsics_.height != probe.rows)
        intrinsics_ = calibrated_ ? intrinsics_.scaledTo(probe.cols, probe.rows)
                                  : CameraIntrinsics::forResolution(probe.cols, probe.rows);
    return true;
}

bool CaptureCameraSource::reopen() {
    input_.reset();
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
    if (kind_ == Kind::File) {
        // Play at the file's rate against the frame clock; loop at the end.
        if (fileStart_ < 0)
            fileStart_ = time;
        auto due = static_cast<std::int64_t>((time - fileStart_) * fileFps_) + 1;
        picture = last_;
        while (fileFrames_ < due) {
            cv::Mat next;
            if (!input_->next(next)) {
                if (!input_->rewind() || !input_->next(next)) {
                    failed_ = true;
                    return false;
                }
                // The first picture again, shown for a whole frame time like every other.
                fileStart_ = time;
                fileFrames_ = 0;
                due = 1;
            }
            ++fileFrames_;
            picture = next;
        }
    } else if (!input_->next(picture)) {
        failed_ = true;
        return false;
    }
    last_ = picture;
    // The decoder's picture stays as it is (shown again when the file is slower than the
    // frames): the frame gets a copy, in its last buffer when the reader holds it no more.
    ownBuffer(frame.color);
    ownBuffer(frame.gray);
    picture.copyTo(frame.color);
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
