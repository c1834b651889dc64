#pragma once
// FFmpeg behind the video player: opens a clip, decodes its video stream to the exact frame at
// or before a time, converts the shown frame to RGBA, and hands the audio track's packets to an
// audio output when one listens. Errors are thrown as VideoError with a message that does not
// name the clip (the player prefixes it).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace refit {
class Texture;
}

namespace refit::ffmpeg {

class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FFmpeg's error text for a return code.
std::string ffmpegErrorText(int code);

struct AudioTrack {
    const AVCodecParameters* parameters = nullptr;
    int timeBaseNum = 1;
    int timeBaseDen = 1;
    std::int64_t startPts = 0;
};

class VideoDecoder {
public:
    // location: what FFmpeg opens (a "file:" URL or another protocol's URL); allowedProtocols:
    // FFmpeg's protocol whitelist. threads: decoder threads (0 lets FFmpeg choose). Decodes the
    // frame at or before startAt seconds. language: the sound to play when the clip carries
    // several ("fr" takes the stream tagged "fra" or "fre"), FFmpeg's best one otherwise.
    // Throws VideoError.
    VideoDecoder(const std::string& location, const std::string& allowedProtocols, int threads = 1,
                 double startAt = 0, const std::string& language = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    double length() const { return length_; }
    double frameRate() const { return frameRate_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The keyframe interval is the clip's; this is the shown frame.
    std::int64_t frameIndex() const;
    double frameTime() const;

    // Shows the exact frame at or before seconds, decoding from the keyframe before it.
    void seek(double seconds);
    // Shows the frame at or before seconds, decoding forward from the shown frame when the time
    // lies a little ahead, and seeking otherwise. Returns whether the shown frame changed.
    // Both throw VideoError, once, when the time passes the end of a clip whose data stops well
    // before its length (a truncated file); the last frame stays shown.
    bool advanceTo(double seconds);
    // True when the frame after the shown one does not exist (the stream has ended).
    bool atLastFrame() const { return !nextValid_; }

    // Writes the shown frame into the texture (resized to the clip's size), RGBA.
    void convertTo(Texture& texture);

    // The audio track, when the clip has one.
    bool hasAudio() const { return audioStream_ >= 0; }
    // The language tag of the sound played ("eng", "fra"); empty when untagged or silent.
    std::string audioLanguage() const;
    AudioTrack audioTrack() const;
    // Audio packets read while decoding video go to this function (nothing listens by default).
    void setAudioListener(std::function<void(const AVPacket&)> listener) {
        audioListener_ = std::move(listener);
    }

private:
    void releaseAll();
    bool decodeInto(AVFrame* frame);
    std::int64_t ptsOf(const AVFrame* frame) const;
    std::int64_t toPts(double seconds) const;
    double toSeconds(std::int64_t pts) const;
    void seekToPts(std::int64_t target);
    bool stepTo(std::int64_t target);
    void checkDataEnd(std::int64_t target);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVFrame* current_ = nullptr;
    AVFrame* next_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool currentValid_ = false;
    bool nextValid_ = false;
    bool flushing_ = false; // the demuxer has ended; the decoder is being drained
    bool dataEndReported_ = false;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 1;
    std::int64_t startPts_ = 0;
    double length_ = 0;
    double frameRate_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::function<void(const AVPacket&)> audioListener_;
};

} // namespace refit::ffmpeg
