// Video/Seek: an exact seek (the frame at or before a time, converted to RGBA) through our
// player and through bare FFmpeg calls, at 640x360 and 1280x720, with keyframes every 0.5 s (our
// clips) and every 2 s. Video/OpenAndSeek: the same from a clip not yet opened, the cost of a
// press on a piece's video button. Video/Decode: sequential decode and conversion on one core.
// A piece's video should start within one camera frame (33 ms) of the press at 720p.

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/World.h"
#include "platform/video/RegisterVideo.h"
#include "platform/video/VideoPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace refit;

struct Variant {
    const char* size;
    int keyframeFrames;
    const char* keyframeName;
};
const Variant Variants[] = {
    {"640x360", 5, "0.5s"}, {"640x360", 20, "2s"}, {"1280x720", 5, "0.5s"}, {"1280x720", 20, "2s"}};

std::string clipPath(const Variant& v) {
    return std::string(REFIT_BENCH_CLIPS) + "/" + v.size + "-" + std::to_string(v.keyframeFrames) +
           "/clip0.mp4";
}

// Seek targets spread over the clip, never on a keyframe, the same for both contenders.
std::vector<double> seekTargets() {
    std::vector<double> targets;
    std::uint32_t state = 12345;
    for (int i = 0; i < 256; ++i) {
        state = state * 1664525u + 1013904223u;
        targets.push_back((state >> 8) % 5900 / 100.0 + 0.37);
    }
    return targets;
}

struct PlayerWorld {
    explicit PlayerWorld(const std::string& clip) {
        registerVideo(TypeRegistry::instance());
        Log::instance().setEcho(false);
        world = std::make_unique<World>(REFIT_ASSETS_DIR);
        // The benchmark clips are made in the build folder: a media folder the project allows,
        // as a museum's media drive would be.
        Project project;
        project.settings.mediaFolders.push_back(REFIT_BENCH_CLIPS);
        world->setProject(project);
        Scene& scene = world->createScene("Bench");
        player = &scene.createObject("Video").addComponent<VideoPlayer>();
        player->setUrl(clip);
        player->Prepare();
        if (!player->isPrepared())
            throw std::runtime_error("cannot prepare " + clip);
    }
    std::unique_ptr<World> world;
    VideoPlayer* player = nullptr;
};

void playerSeek(benchmark::State& state, Variant v) {
    PlayerWorld w(clipPath(v));
    auto targets = seekTargets();
    std::size_t i = 0;
    for (auto _ : state) {
        w.player->setTime(targets[i++ % targets.size()]);
        benchmark::DoNotOptimize(w.player->texture()->pixels().data());
    }
    state.SetItemsProcessed(state.iterations());
}

// What a press on a piece's video button costs when the clip is not held yet: open, prepare,
// land on the piece's frame.
void playerOpenAndSeek(benchmark::State& state, Variant v) {
    PlayerWorld w(clipPath(v));
    auto targets = seekTargets();
    std::size_t i = 0;
    for (auto _ : state) {
        w.player->setUrl({});
        w.player->setUrl(clipPath(v));
        w.player->setTime(targets[i++ % targets.size()]);
        w.player->Prepare();
        benchmark::DoNotOptimize(w.player->texture()->pixels().data());
    }
    state.SetItemsProcessed(state.iterations());
}

void playerDecode(benchmark::State& state, Variant v) {
    PlayerWorld w(clipPath(v));
    w.player->Play();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!w.player->isPlaying()) {
            w.player->Stop();
            w.player->Play();
        }
        w.world->step(0.1f); // one frame of a 10 fps clip
        ++frames;
    }
    state.SetItemsProcessed(frames);
}

// The same work without the engine: demux, decode on one thread, convert the shown frame.
class BareDecoder {
public:
    explicit BareDecoder(const std::string& path) {
        av_log_set_level(AV_LOG_QUIET);
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format_, nullptr) < 0)
            throw std::runtime_error("cannot open " + path);
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        codec_ = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
        codec_->thread_count = 1;
        avcodec_open2(codec_, decoder, nullptr);
        timeBase_ = format_->streams[stream_]->time_base;
        frame_ = av_frame_alloc();
        shown_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        rgba_.resize(static_cast<std::size_t>(codec_->width) * codec_->height * 4);
    }
    ~BareDecoder() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_frame_free(&shown_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool next(AVFrame* into) {
        for (;;) {
            int r = avcodec_receive_frame(codec_, into);
            if (r == 0)
                return true;
            if (r != AVERROR(EAGAIN))
                return false;
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_)
                avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    // The frame at or before seconds: seek to the keyframe before, decode up to it.
    void seek(double seconds) {
        std::int64_t target = static_cast<std::int64_t>(seconds * timeBase_.den / timeBase_.num);
        av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        bool have = false;
        while (next(frame_)) {
            if (frame_->best_effort_timestamp > target)
                break;
            av_frame_unref(shown_);
            av_frame_move_ref(shown_, frame_);
            have = true;
        }
        if (have)
            convert(shown_);
    }

    void restart() {
        av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
    }

    void convert(AVFrame* f) {
        scaler_ = sws_getCachedContext(scaler_, f->width, f->height,
                                       static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                       AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        std::uint8_t* dst[4] = {rgba_.data(), nullptr, nullptr, nullptr};
        int stride[4] = {f->width * 4, 0, 0, 0};
        sws_scale(scaler_, f->data, f->linesize, 0, f->height, dst, stride);
        benchmark::DoNotOptimize(rgba_.data());
    }

    AVFrame* frame() { return frame_; }

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* shown_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVRational timeBase_{1, 1};
    int stream_ = -1;
    std::vector<std::uint8_t> rgba_;
};

void bareSeek(benchmark::State& state, Variant v) {
    BareDecoder d(clipPath(v));
    auto targets = seekTargets();
    std::size_t i = 0;
    for (auto _ : state)
        d.seek(targets[i++ % targets.size()]);
    state.SetItemsProcessed(state.iterations());
}

void bareDecode(benchmark::State& state, Variant v) {
    BareDecoder d(clipPath(v));
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!d.next(d.frame())) {
            d.restart();
            continue;
        }
        d.convert(d.frame());
        ++frames;
    }
    state.SetItemsProcessed(frames);
}

[[maybe_unused]] const bool registered = [] {
    for (const Variant& v : Variants) {
        std::string suffix = std::string(v.size) + "/" + v.keyframeName;
        benchmark::RegisterBenchmark(("Video/Seek/" + suffix).c_str(), playerSeek, v)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Video/SeekBareFFmpeg/" + suffix).c_str(), bareSeek, v)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Video/OpenAndSeek/" + suffix).c_str(), playerOpenAndSeek, v)
            ->Unit(benchmark::kMillisecond);
        if (v.keyframeFrames == 5) {
            benchmark::RegisterBenchmark(("Video/Decode/" + std::string(v.size)).c_str(),
                                         playerDecode, v)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Video/DecodeBareFFmpeg/" + std::string(v.size)).c_str(),
                                         bareDecode, v)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
