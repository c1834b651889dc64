#pragma once
// A clip's sound as the visit's recording takes it: the clip's audio track decoded with
// libavcodec and converted with libswresample to mono 16-bit samples at the recording's rate,
// read forward from any time of the clip (a jump back, or far ahead, seeks).

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace refit::host {

class ClipSound {
public:
    // Opens the clip at location (an FFmpeg location, read through allowedProtocols) and its
    // audio track tagged `language` (ISO 639-2, as the video player reports the one it plays),
    // or the best one when no track has that tag. A clip without a sound track is silent.
    // Throws std::runtime_error saying what failed (the caller names the clip).
    ClipSound(const std::string& location, const std::string& allowedProtocols,
              const std::string& language, int sampleRate);
    ~ClipSound();
    ClipSound(const ClipSound&) = delete;
    ClipSound& operator=(const ClipSound&) = delete;

    bool silent() const { return stream_ < 0; }
    // `count` samples of the clip from `seconds` on; silence before the sound starts and after it
    // ends. A read that starts within a couple of samples of where the last one ended goes on
    // from there, so that frame after frame the sound has no seams. A damaged packet is a moment
    // of silence; throws std::runtime_error when the decoder cannot go on.
    std::vector<std::int16_t> read(double seconds, std::size_t count);

private:
    void release();
    void seekTo(std::int64_t sample);
    // Decodes until the buffer reaches `sample` or the track ends.
    void decodeUntil(std::int64_t sample);
    void receiveFrames();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int rate_;
    double timeBase_ = 0;
    std::int64_t startPts_ = 0;
    std::vector<std::int16_t> buffer_; // decoded samples from bufferStart_ on
    std::int64_t bufferStart_ = 0;
    bool placed_ = false; // whether bufferStart_ is known since the last seek
    bool ended_ = false;
    std::int64_t next_ = -1; // the sample after the last read
};

} // namespace refit::host
