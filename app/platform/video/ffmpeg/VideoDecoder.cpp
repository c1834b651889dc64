/*
 * Opens a clip, decodes its video frames in presentation order and converts the one shown to RGBA.
 * Two decoded frames are held: current_ is the one shown and next_ the one after it, whose
 * timestamp tells when current_ has to give way. advanceTo() steps this pair forward or falls back
 * on seekToPts(), which seek() uses directly; both rest on decodeInto(), which reads the file and
 * passes audio packets to audioListener_ on the way. Sound is therefore read only as far as the
 * pictures are. convertTo() is a separate step, to be called after the position has changed.
 */
#include "platform/video/ffmpeg/VideoDecoder.h"

#include "platform/ffmpeg/FfmpegLibraries.h"
#include "platform/render/Texture.h"
#include "platform/video/LanguageTags.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

namespace refit::ffmpeg {

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

namespace {
// FFmpeg's own messages would go to stderr; the player reports failures itself, with the clip.
void quietFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
} // namespace

namespace {
std::string streamLanguage(const AVStream* stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "language", nullptr, 0);
    return tag && tag->value ? std::string(tag->value) : std::string();
}
} // namespace

VideoDecoder::VideoDecoder(const std::string& location, const std::string& allowedProtocols,
                           int threads, double startAt, const std::string& language) {
    if (const std::string& problem = openLibraries(); !problem.empty())
        throw VideoError(problem);
    quietFfmpeg();
    // Everything allocated so far is released by the destructor when a step below throws.
    struct Cleanup {
        // A constructor that throws does not get its own class's destructor run, so this guard
        // calls releaseAll() instead. It is disarmed on the constructor's last line, once every
        // check has passed.
        VideoDecoder* self;
        bool armed = true;
        ~Cleanup() {
            if (armed)
                self->releaseAll();
        }
    } cleanup{this};

    AVDictionary* options = nullptr;
    // The whitelist has to be in place when the input is opened. Entries that the open call does
    // not use stay in the dictionary, so it is freed on success and failure alike.
    av_dict_set(&options, "protocol_whitelist", allowedProtocols.c_str(), 0);
    int r = avformat_open_input(&format_, location.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        format_ = nullptr;
        throw VideoError("cannot open the clip: " + ffmpegErrorText(r));
    }
    r = avformat_find_stream_info(format_, nullptr);
    if (r < 0)
        throw VideoError("cannot read the clip's streams: " + ffmpegErrorText(r));
    const AVCodec* decoder = nullptr;
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (videoStream_ == AVERROR_DECODER_NOT_FOUND)
        throw VideoError("no decoder for the clip's video stream");
    if (videoStream_ < 0)
        throw VideoError("the clip has no video stream");
    AVStream* stream = format_->streams[videoStream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        throw VideoError("cannot set up the video decoder");
    codec_->thread_count = threads;
    r = avcodec_open2(codec_, decoder, nullptr);
    if (r < 0)
        throw VideoError("cannot open the video decoder: " + ffmpegErrorText(r));
    int audio = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    // The first audio stream in the wanted language replaces FFmpeg's own choice; when none
    // matches, that choice stays. A clip without usable sound skips the loop and ends with -1.
    for (unsigned i = 0; audio >= 0 && i < format_->nb_streams; ++i)
        if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            isStreamLanguage(streamLanguage(format_->streams[i]), language)) {
            audio = static_cast<int>(i);
            break;
        }
    audioStream_ = audio >= 0 ? audio : -1;

    timeBaseNum_ = stream->time_base.num;
    timeBaseDen_ = stream->time_base.den;
    if (timeBaseNum_ <= 0 || timeBaseDen_ <= 0)
        throw VideoError("the clip's video stream has no time base");
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // toSeconds() subtracts startPts_ again, so this is the plain duration: 128000 units of
    // 1/12800 s give 10 s. It needs the time base and startPts_ set above. The container's
    // duration, in units of AV_TIME_BASE, is the fallback.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length_ = toSeconds(startPts_ + stream->duration);
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        length_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    width_ = codec_->width;
    height_ = codec_->height;

    current_ = av_frame_alloc();
    next_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!current_ || !next_ || !packet_)
        throw VideoError("out of memory");

    if (startAt > 0) {
        // Straight to the time asked for: decoding the first frame too would double the cost
        // of a press that starts a clip in its middle.
        seekToPts(toPts(startAt));
    } else {
        currentValid_ = decodeInto(current_);
        if (!currentValid_)
            throw VideoError("no frame of the clip could be decoded");
        nextValid_ = decodeInto(next_);
        // A stream that starts later than it says still shows its first frame at time 0.
        startPts_ = std::min(startPts_, ptsOf(current_));
    }
    // The decoded picture's size replaces the one the codec announced, since convertTo() sizes the
    // texture by the frame.
    width_ = current_->width;
    height_ = current_->height;
    if (width_ <= 0 || height_ <= 0)
        throw VideoError("the clip's picture has no size");
    cleanup.armed = false;
}

std::string VideoDecoder::audioLanguage() const {
    return audioStream_ >= 0 ? streamLanguage(format_->streams[audioStream_]) : std::string();
}

VideoDecoder::~VideoDecoder() {
    releaseAll();
}

// Copes with a half-built decoder, as the FFmpeg calls accept null, and may run twice: the av_
// calls reset the pointers they are given, while sws_freeContext() does not, hence the assignment
// after it.
void VideoDecoder::releaseAll() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&current_);
    av_frame_free(&next_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (format_)
        avformat_close_input(&format_);
}

std::int64_t VideoDecoder::frameIndex() const {
    if (!currentValid_)
        return -1;
    if (frameRate_ <= 0)
        return 0;
    // Derived from the time, not counted, so it holds after a seek: a frame at 0.48 s of a 25 fps
    // clip is number 12. Rounding absorbs timestamps that are not exact multiples of the frame's
    // duration.
    return std::llround(frameTime() * frameRate_);
}

double VideoDecoder::frameTime() const {
    return currentValid_ ? toSeconds(ptsOf(current_)) : 0;
}

AudioTrack VideoDecoder::audioTrack() const {
    AudioTrack track;
    if (audioStream_ < 0)
        return track;
    AVStream* s = format_->streams[audioStream_];
    // Borrowed from format_, so the parameters are valid only as long as this decoder lives.
    track.parameters = s->codecpar;
    track.timeBaseNum = s->time_base.num;
    track.timeBaseDen = s->time_base.den;
    track.startPts = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    return track;
}

std::int64_t VideoDecoder::ptsOf(const AVFrame* frame) const {
    std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    return pts == AV_NOPTS_VALUE ? startPts_ : pts;
}

// Rounds down to a whole unit counted from startPts_. In units of 1/12800 s, 10.0 s is 128000; a
// result of 127999.9999999 would fall to 127999, and so to the frame before, without the
// allowance.
std::int64_t VideoDecoder::toPts(double seconds) const {
    // The small allowance keeps a time given as a frame's exact time (10.0 s) on that frame
    // despite the rounding of the division.
    double units = seconds * timeBaseDen_ / timeBaseNum_;
    return startPts_ + static_cast<std::int64_t>(std::floor(units + 1e-6));
}

double VideoDecoder::toSeconds(std::int64_t pts) const {
    return static_cast<double>(pts - startPts_) * timeBaseNum_ / timeBaseDen_;
}

// Asks the decoder for a frame first and reads another packet only when it wants more input
// (EAGAIN), since one packet need not yield one frame. At the end of the file an empty packet
// starts the draining, and flushing_ keeps the file from being read again. False means that no
// further frame comes from this position.
bool VideoDecoder::decodeInto(AVFrame* frame) {
    for (;;) {
        int r = avcodec_receive_frame(codec_, frame);
        if (r == 0)
            return true;
        if (r == AVERROR_EOF)
            return false;
        if (r != AVERROR(EAGAIN))
            return false; // a broken stream ends where it breaks
        if (flushing_)
            return false;
        r = av_read_frame(format_, packet_);
        if (r < 0) {
            // End of the file (or a read error): drain the frames the decoder still holds.
            flushing_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == videoStream_) {
            // A damaged packet is skipped; the decoder conceals what it can.
            avcodec_send_packet(codec_, packet_);
        } else if (packet_->stream_index == audioStream_ && audioListener_) {
            // The packet is unreferenced right after the call, so a listener has to use it before
            // returning.
            audioListener_(*packet_);
        }
        av_packet_unref(packet_);
    }
}

// Leaves current_ as the last frame at or before target and next_ as the one after it, by landing
// at a point before target and decoding forward from there.
void VideoDecoder::seekToPts(std::int64_t target) {
    std::int64_t seekPoint = target;
    std::int64_t backoff = static_cast<std::int64_t>(timeBaseDen_ / timeBaseNum_); // 1 s
    for (int attempt = 0; attempt < 8; ++attempt) {
        int r = av_seek_frame(format_, videoStream_, seekPoint, AVSEEK_FLAG_BACKWARD);
        if (r < 0 && seekPoint != startPts_) {
            seekPoint = startPts_;
            r = av_seek_frame(format_, videoStream_, seekPoint, AVSEEK_FLAG_BACKWARD);
        }
        if (r < 0)
            throw VideoError("cannot seek: " + ffmpegErrorText(r));
        // Clears frames of the old position and ends a drain, after which the decoder would take
        // no more packets; flushing_ has to be reset with it.
        avcodec_flush_buffers(codec_);
        flushing_ = false;
        currentValid_ = decodeInto(current_);
        // Past the data of a cut-off file nothing decodes: go back towards the start, so that
        // the last frame there is shows.
        if (!currentValid_ && seekPoint > startPts_) {
            // The steps back double: from 60 s the tries go to 59, 57, 53, 45 and 29 s, then
            // straight to the start.
            seekPoint = attempt >= 5 ? startPts_ : std::max(startPts_, seekPoint - backoff);
            backoff *= 2;
            continue;
        }
        if (!currentValid_)
            throw VideoError("no frame could be decoded after seeking");
        // The demuxer may land after the time asked for; go back further, down to the start.
        if (ptsOf(current_) > target && seekPoint > startPts_) {
            seekPoint = std::max(startPts_, seekPoint - backoff);
            backoff *= 2;
            continue;
        }
        break;
    }
    if (!currentValid_)
        throw VideoError("no frame could be decoded after seeking");
    nextValid_ = decodeInto(next_);
    // Swapping the pointers avoids copying pictures and hands the outdated frame to decodeInto()
    // for reuse.
    while (nextValid_ && ptsOf(next_) <= target) {
        std::swap(current_, next_);
        nextValid_ = decodeInto(next_);
    }
}

void VideoDecoder::seek(double seconds) {
    std::int64_t target = toPts(std::max(0.0, seconds));
    seekToPts(target);
    checkDataEnd(target);
}

bool VideoDecoder::advanceTo(double seconds) {
    std::int64_t target = toPts(std::max(0.0, seconds));
    bool changed = stepTo(target);
    checkDataEnd(target);
    return changed;
}

// Throws at most once per decoder, and only after current_ is in place, so the last picture can
// still be shown. With a length of 10 s and a last frame at 6.2 s, a target of 6.5 s passes and
// one of 6.8 s throws.
void VideoDecoder::checkDataEnd(std::int64_t target) {
    // A clip's last frame lies within a frame of its length; data that stops more than this
    // short of it was cut off.
    constexpr double Allowance = 0.5;
    if (dataEndReported_ || nextValid_ || !currentValid_)
        return;
    double last = toSeconds(ptsOf(current_));
    if (last >= length_ - Allowance || toSeconds(target) <= last + Allowance)
        return;
    dataEndReported_ = true;
    throw VideoError(fmt::format("the clip's pictures end at {:.2f} s of its {:.2f} s: the file "
                                 "is truncated or damaged",
                                 last, length_));
}

// True means that the picture may have changed and needs converting again; a seek reports it
// without comparing frames. Past the last frame there is no next_, so current_ is held and the
// result is false.
bool VideoDecoder::stepTo(std::int64_t target) {
    if (!currentValid_ || target < ptsOf(current_)) {
        seekToPts(target);
        return true;
    }
    if (!nextValid_ || ptsOf(next_) > target)
        return false;
    // Far ahead, a seek decodes less than going through every frame in between.
    if (toSeconds(target) - toSeconds(ptsOf(next_)) > 1.0) {
        seekToPts(target);
        return true;
    }
    while (nextValid_ && ptsOf(next_) <= target) {
        std::swap(current_, next_);
        nextValid_ = decodeInto(next_);
    }
    return true;
}

void VideoDecoder::convertTo(Texture& texture) {
    if (!currentValid_)
        return;
    int w = current_->width;
    int h = current_->height;
    // The cached context is reused while size and pixel format stay the same and replaced when
    // they change, so the returned pointer has to be stored. Source and target sizes are equal:
    // only the pixel format is converted.
    scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(current_->format), w,
                                   h, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler_)
        throw VideoError("cannot convert the clip's pictures");
    if (texture.width() != w || texture.height() != h)
        texture.resize(w, h);
    // RGBA is a single packed plane, so just the first entry is used, with rows of w * 4 bytes:
    // 7680 for a width of 1920. The pointer is taken after the resize so that it refers to the
    // resized pixels.
    std::uint8_t* destination[4] = {texture.editPixels().data(), nullptr, nullptr, nullptr};
    int destinationStride[4] = {w * 4, 0, 0, 0};
    sws_scale(scaler_, current_->data, current_->linesize, 0, h, destination, destinationStride);
}

} // namespace refit::ffmpeg
