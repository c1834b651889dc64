/*
 * Decodes one audio track of a clip and serves stretches of it by time. The constructor picks the
 * track and sets up decoder and resampler; read turns seconds into a sample index, seeks if the
 * buffer is too far from it, decodes packets up to the end of the request and copies the overlap
 * out. Positions count output samples from the track's own start, and buffer_ is a window on them
 * that begins at bufferStart_. That start is taken from the first frame decoded after a seek, so a
 * seek must empty the buffer and reset placed_ and ended_ together.
 */
#include "refit/ClipSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace refit::host {

namespace {
std::string why(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

std::string tagOf(const AVStream* stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "language", nullptr, 0);
    return tag && tag->value ? std::string(tag->value) : std::string();
}
} // namespace

ClipSound::ClipSound(const std::string& location, const std::string& allowedProtocols,
                     const std::string& language, int sampleRate)
    : rate_(sampleRate) {
    struct Cleanup { // the destructor does not run for a constructor that throws
        ClipSound& sound;
        bool done = false;
        // Runs on each way out of the constructor. done is set just before the two normal exits,
        // so a throw in between frees whatever has been allocated so far.
        ~Cleanup() {
            if (!done)
                sound.release();
        }
    } cleanup{*this};
    if (sampleRate <= 0)
        throw std::runtime_error(fmt::format("cannot take sound at {} Hz", sampleRate));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist",
                allowedProtocols.empty() ? "file" : allowedProtocols.c_str(), 0);
    int r = avformat_open_input(&format_, location.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // before the result is checked, on success and failure alike.
    av_dict_free(&options);
    if (r < 0)
        throw std::runtime_error("cannot open it: " + why(r));
    if (r = avformat_find_stream_info(format_, nullptr); r < 0)
        throw std::runtime_error("cannot read its streams: " + why(r));
    int chosen = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The first audio track whose tag equals language replaces the best one; with no match, chosen
    // keeps FFmpeg's pick.
    for (unsigned i = 0; chosen >= 0 && !language.empty() && i < format_->nb_streams; ++i)
        if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            tagOf(format_->streams[i]) == language) {
            chosen = static_cast<int>(i);
            break;
        }
    if (chosen < 0) {
        // stream_ is still -1 here, which makes silent() true and read return zeros without
        // touching the decoder that was never created.
        cleanup.done = true;
        return; // no sound: silence
    }
    stream_ = chosen;
    AVStream* stream = format_->streams[stream_];
    // Discarding the other streams lets the demuxer skip their packets instead of handing them to
    // decodeUntil.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard =
            static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    timeBase_ = av_q2d(stream->time_base);
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        throw std::runtime_error("no decoder for its sound track");
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        throw std::runtime_error("cannot set up the sound decoder");
    if (r = avcodec_open2(codec_, decoder, nullptr); r < 0)
        throw std::runtime_error("cannot open the sound decoder: " + why(r));
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&resampler_, &mono, AV_SAMPLE_FMT_S16, rate_, &codec_->ch_layout,
                            codec_->sample_fmt, codec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0)
        throw std::runtime_error("cannot convert its sound");
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_)
        throw std::runtime_error("out of memory");
    cleanup.done = true;
}

ClipSound::~ClipSound() {
    release();
}

// These FFmpeg calls accept a null pointer and set the pointer to null after freeing, so this also
// works on a half-built object.
void ClipSound::release() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

// Turns an output sample into the stream's time units: at 48000 Hz with a time base of 1/1000,
// sample 96000 is 2 seconds, so 2000 units after startPts_. The backward flag asks for a point at
// or before that, from which decoding runs forward to the sample.
void ClipSound::seekTo(std::int64_t sample) {
    auto pts =
        startPts_ + static_cast<std::int64_t>(static_cast<double>(sample) / rate_ / timeBase_);
    if (av_seek_frame(format_, stream_, pts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_, stream_, startPts_, AVSEEK_FLAG_BACKWARD);
    // The decoder and the resampler still hold sound from the old position, which would be mixed
    // into the new one. The flush also lets a decoder that was drained at the end take packets
    // again.
    avcodec_flush_buffers(codec_);
    swr_close(resampler_);
    swr_init(resampler_);
    buffer_.clear();
    placed_ = false;
    ended_ = false;
}

void ClipSound::receiveFrames() {
    while (avcodec_receive_frame(codec_, frame_) == 0) {
        // Only the first frame after a seek sets the position; later frames are appended directly
        // behind it. A frame 500 units after the start, at a time base of 1/1000 and 48000 Hz,
        // puts bufferStart_ at 24000.
        if (!placed_) {
            std::int64_t pts = frame_->best_effort_timestamp;
            bufferStart_ =
                pts == AV_NOPTS_VALUE
                    ? 0
                    : std::llround(static_cast<double>(pts - startPts_) * timeBase_ * rate_);
            placed_ = true;
        }
        // This is an upper bound that includes samples the resampler holds back. The buffer grows
        // by that much and is then cut to what was really made; a failed conversion counts as 0
        // and leaves it at its former length.
        int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity <= 0)
            continue;
        std::size_t at = buffer_.size();
        buffer_.resize(at + static_cast<std::size_t>(capacity));
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(buffer_.data() + at)};
        int made = swr_convert(resampler_, out, capacity,
                               const_cast<const std::uint8_t**>(frame_->extended_data),
                               frame_->nb_samples);
        buffer_.resize(at + static_cast<std::size_t>(std::max(made, 0)));
    }
}

void ClipSound::decodeUntil(std::int64_t sample) {
    while (!ended_ &&
           (!placed_ || bufferStart_ + static_cast<std::int64_t>(buffer_.size()) < sample)) {
        int r = av_read_frame(format_, packet_);
        if (r < 0) {
            // The end, or data that stops early: what was decoded is the sound there is.
            avcodec_send_packet(codec_, nullptr);
            receiveFrames();
            ended_ = true;
            placed_ = true;
            return;
        }
        if (packet_->stream_index == stream_ && avcodec_send_packet(codec_, packet_) == 0)
            receiveFrames();
        // av_read_frame hands over a reference to the packet's data, which must be given up
        // whether or not the packet was decoded.
        av_packet_unref(packet_);
    }
}

std::vector<std::int16_t> ClipSound::read(double seconds, std::size_t count) {
    std::vector<std::int16_t> out(count, 0);
    if (silent() || count == 0)
        return out;
    auto from = static_cast<std::int64_t>(std::llround(seconds * rate_));
    // Times rounded to samples can miss the previous end slightly. If the last read ended at 1600
    // and this one works out at 1601, it starts at 1600, so no sample is skipped or repeated.
    if (next_ >= 0 && std::abs(from - next_) <= 2)
        from = next_;
    auto end = from + static_cast<std::int64_t>(count);
    std::int64_t known = placed_ ? bufferStart_ : 0;
    std::int64_t decoded = known + static_cast<std::int64_t>(buffer_.size());
    if (ended_ && from >= decoded) { // past the sound's end (a clip whose sound is shorter)
        next_ = end;
        return out;
    }
    // A jump of up to one second ahead is decoded through rather than sought. At 48000 Hz with
    // decoded at 96000, a read from 144000 decodes on and one from 144001 seeks.
    if ((placed_ && from < bufferStart_) || from > decoded + rate_)
        seekTo(from);
    decodeUntil(end);
    // Copies only where request and buffer overlap; the rest of out keeps its zeros. With from at
    // 100 and bufferStart_ at 130, the first 30 samples are silence.
    for (std::int64_t s = std::max(from, bufferStart_);
         s < end && s < bufferStart_ + static_cast<std::int64_t>(buffer_.size()); ++s)
        out[static_cast<std::size_t>(s - from)] =
            buffer_[static_cast<std::size_t>(s - bufferStart_)];
    // What was read is not read again unless the player goes back, which seeks.
    if (end > bufferStart_) {
        // Capped at the buffer's size because the request may reach past the sound's end. With
        // 1024 samples from position 0 and end at 800, 800 are dropped and 224 stay, now starting
        // at 800.
        auto drop =
            std::min<std::int64_t>(end - bufferStart_, static_cast<std::int64_t>(buffer_.size()));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop));
        bufferStart_ += drop;
    }
    next_ = end;
    return out;
}

} // namespace refit::host
