#pragma once
// A clip's sound: decodes the audio track's packets, converts them to 16-bit stereo at 48 kHz
// and writes them to the machine's default ALSA output without blocking the frame.

#include "platform/video/ffmpeg/VideoDecoder.h"

#include <cstdint>
#include <deque>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;
struct AVPacket;

namespace refit::ffmpeg {

class AudioOutput {
public:
    // Whether the machine has an audio output device; probed once per process.
    static bool deviceAvailable();
    // An output for the track; nullptr when there is no device. Throws VideoError when the
    // track cannot be decoded.
    static std::unique_ptr<AudioOutput> open(const AudioTrack& track);
    // An output that decodes and queues but writes nowhere (tests, benchmarks). Throws
    // VideoError when the track cannot be decoded.
    static std::unique_ptr<AudioOutput> decodeOnly(const AudioTrack& track);
    ~AudioOutput();

    // Decodes a packet of the track and queues its samples (those before the cut-off are
    // dropped, so that a seek does not play the sound between the keyframe and the time).
    void push(const AVPacket& packet);
    // Writes what the device takes now.
    void pump();
    // After a seek: forgets the queued and buffered sound; sound before seconds is dropped.
    void restartAt(double seconds);
    // Stops the sound at once (the queue stays for resuming).
    void pause();

    // The sound waiting for the device: its length and the clip time it starts at.
    double queuedSeconds() const;
    double queuedStart() const { return queuedStart_; }

private:
    AudioOutput() = default;
    void openDecoder(const AudioTrack& track);
    void decodeFrames();
    void dropFront(std::size_t samples);

    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    void* device_ = nullptr; // snd_pcm_t
    AudioTrack track_;
    double cutoff_ = 0;
    double queuedStart_ = 0;
    std::deque<std::int16_t> queue_;
};

} // namespace refit::ffmpeg
