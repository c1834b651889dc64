/*
 * Turns a clip's audio packets into interleaved 16-bit stereo samples and feeds them to the ALSA
 * device as it finds room. push() decodes and resamples into queue_, pump() moves the front of
 * queue_ to the device, and dropFront() keeps queuedStart_, the clip time of the first queued
 * sample, in step. After a seek, restartAt() has to run before packets of the new position are
 * pushed, since cutoff_ decides which samples are kept.
 */
#include "platform/video/ffmpeg/AudioOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#ifdef REFIT_VIDEO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace refit::ffmpeg {

namespace {
// The queue counts single values, not stereo pairs: a second is 48000 * 2 = 96000 entries, so the
// limit of 384000 below holds four seconds.
constexpr int OutputRate = 48000;
constexpr int OutputChannels = 2;
// More than this is not kept waiting for the device (a stalled device must not grow memory).
constexpr std::size_t MaximumQueued = OutputRate * OutputChannels * 4;

#ifdef REFIT_VIDEO_HAVE_ALSA
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif
} // namespace

// The static initializer probes once and later calls reuse its answer, so a device that appears
// afterwards goes unnoticed. The non-blocking open makes a busy device fail at once instead of
// holding up the caller.
bool AudioOutput::deviceAvailable() {
#ifdef REFIT_VIDEO_HAVE_ALSA
    static const bool available = [] {
        // ALSA prints its failures to stderr; a machine without sound is a normal case here.
        snd_lib_error_set_handler(silentAlsa);
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        snd_pcm_close(pcm);
        return true;
    }();
    return available;
#else
    return false;
#endif
}

void AudioOutput::openDecoder(const AudioTrack& track) {
    if (!track.parameters)
        throw VideoError("the clip has no audio track");
    track_ = track;
    const AVCodec* decoder = avcodec_find_decoder(track.parameters->codec_id);
    if (!decoder)
        throw VideoError("no decoder for the clip's audio track");
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, track.parameters) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0)
        throw VideoError("cannot open the audio decoder");
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, OutputRate, &codec_->ch_layout,
                            codec_->sample_fmt, codec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0)
        throw VideoError("cannot convert the clip's sound");
    frame_ = av_frame_alloc();
    if (!frame_)
        throw VideoError("out of memory");
}

std::unique_ptr<AudioOutput> AudioOutput::decodeOnly(const AudioTrack& track) {
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->openDecoder(track);
    return out;
}

// The decoder is set up before the device is opened, so an undecodable track throws with no handle
// held. out takes the handle only once it is configured; until then a failure has to close it by
// hand.
std::unique_ptr<AudioOutput> AudioOutput::open(const AudioTrack& track) {
#ifdef REFIT_VIDEO_HAVE_ALSA
    if (!deviceAvailable() || !track.parameters)
        return nullptr;
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->openDecoder(track);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           OutputChannels, OutputRate, 1, 200000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    out->device_ = pcm;
    return out;
#else
    (void)track;
    return nullptr;
#endif
}

// Sound still in the device is discarded, not played out. The FFmpeg calls accept null pointers,
// so an object whose openDecoder() threw halfway is released here too.
AudioOutput::~AudioOutput() {
#ifdef REFIT_VIDEO_HAVE_ALSA
    if (device_) {
        snd_pcm_drop(static_cast<snd_pcm_t*>(device_));
        snd_pcm_close(static_cast<snd_pcm_t*>(device_));
    }
#endif
    av_frame_free(&frame_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
}

void AudioOutput::push(const AVPacket& packet) {
    if (avcodec_send_packet(codec_, &packet) < 0)
        return; // a damaged packet is a moment of silence
    decodeFrames();
}

void AudioOutput::decodeFrames() {
    std::vector<std::int16_t> converted;
    while (avcodec_receive_frame(codec_, frame_) == 0) {
        // With a time base of 1/48000, a pts 96000 past startPts is 2.0 s. A frame without a
        // timestamp counts as starting at the cut-off, so it is kept whole.
        std::int64_t pts = frame_->best_effort_timestamp;
        bool timed = pts != AV_NOPTS_VALUE && frame_->sample_rate > 0;
        double start = timed ? static_cast<double>(pts - track_.startPts) * track_.timeBaseNum /
                                   track_.timeBaseDen
                             : cutoff_;
        // With the cut-off at 10.0 s, a frame of 1024 samples at 48 kHz lasts 21 ms: starting at
        // 9.97 s it is dropped, starting at 9.99 s it is kept and loses its first 480 samples
        // below.
        if (timed &&
            start + static_cast<double>(frame_->nb_samples) / frame_->sample_rate <= cutoff_)
            continue;
        int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity <= 0)
            continue;
        converted.resize(static_cast<std::size_t>(capacity) * OutputChannels);
        std::uint8_t* destination[1] = {reinterpret_cast<std::uint8_t*>(converted.data())};
        int samples = swr_convert(resampler_, destination, capacity,
                                  const_cast<const std::uint8_t**>(frame_->extended_data),
                                  frame_->nb_samples);
        if (samples <= 0)
            continue;
        // A frame that straddles the cut-off starts playing at the cut-off.
        long skip = 0;
        if (start < cutoff_)
            skip = std::min<long>(samples, std::lround((cutoff_ - start) * OutputRate));
        // Set only when the queue was empty: samples appended later are taken to follow on, and
        // dropFront() moves the start from then on.
        if (queue_.empty())
            queuedStart_ = start + static_cast<double>(skip) / OutputRate;
        queue_.insert(queue_.end(), converted.begin() + skip * OutputChannels,
                      converted.begin() + static_cast<long>(samples) * OutputChannels);
        if (queue_.size() > MaximumQueued)
            dropFront(queue_.size() - MaximumQueued);
    }
}

void AudioOutput::pump() {
#ifdef REFIT_VIDEO_HAVE_ALSA
    auto* pcm = static_cast<snd_pcm_t*>(device_);
    if (!pcm)
        return;
    std::vector<std::int16_t> chunk;
    while (!queue_.empty()) {
        snd_pcm_sframes_t room = snd_pcm_avail_update(pcm);
        // A negative count reports an underrun or a suspended device; once recovered, the room is
        // asked for again.
        if (room < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(room), 1) < 0)
                return;
            continue;
        }
        if (room == 0)
            return;
        std::size_t frames =
            std::min<std::size_t>(static_cast<std::size_t>(room), queue_.size() / OutputChannels);
        if (frames == 0)
            return;
        chunk.assign(queue_.begin(), queue_.begin() + static_cast<long>(frames * OutputChannels));
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, chunk.data(), frames);
        if (written == -EAGAIN)
            return;
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                return;
            continue;
        }
        // The device may take fewer frames than offered, so only what it took leaves the queue.
        dropFront(static_cast<std::size_t>(written) * OutputChannels);
    }
#endif
}

// Counts single values, in pairs so that left and right stay aligned: 9600 of them are 4800 frames
// and move queuedStart_ on by 0.1 s.
void AudioOutput::dropFront(std::size_t samples) {
    samples = std::min(samples, queue_.size());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(samples));
    queuedStart_ += static_cast<double>(samples / OutputChannels) / OutputRate;
}

double AudioOutput::queuedSeconds() const {
    return static_cast<double>(queue_.size() / OutputChannels) / OutputRate;
}

// Sound of the old position can sit in queue_, the decoder, the resampler and the device, and all
// four are emptied here; swr_init() on the existing context clears its buffered samples.
void AudioOutput::restartAt(double seconds) {
    cutoff_ = seconds;
    queue_.clear();
    avcodec_flush_buffers(codec_);
    swr_init(resampler_);
    pause();
}

void AudioOutput::pause() {
#ifdef REFIT_VIDEO_HAVE_ALSA
    auto* pcm = static_cast<snd_pcm_t*>(device_);
    if (!pcm)
        return;
    // A dropped device takes no samples until it is prepared again, so a later pump() depends on
    // both calls.
    snd_pcm_drop(pcm);
    snd_pcm_prepare(pcm);
#endif
}

} // namespace refit::ffmpeg
