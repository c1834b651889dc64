#pragma once
// Writes an MP4 through libavformat and libavcodec: one H.264 video stream with a keyframe at a
// fixed interval and no B-frames (so that an exact seek decodes few frames), AAC sound streams
// and timed-text subtitle streams, one of each per language.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace refit::clips {

struct Mp4Options {
    int width = 640, height = 360, fps = 10;
    int keyframeEvery = 5; // frames
    int crf = 36;          // H.264 quality (higher: smaller)
    // Each frame encoded as it comes, without the encoder's look-ahead or frame threads: a long
    // 720p recording otherwise holds some ninety frames inside the encoder (about 600 MB).
    bool lowMemory = false;
    int sampleRate = 22050; // mono sound
    int audioBitrate = 16000;
    std::vector<std::string> languages{"eng", "fra"}; // one sound and one subtitle stream each
    // How far apart in time the muxer lets its streams' packets get before it writes them (0:
    // FFmpeg's default, 10 s). Captions added once they end would otherwise keep that much video
    // waiting in memory.
    double interleaveSeconds = 0;
};

class Mp4Writer {
public:
    // Opens `file` for writing. Throws std::runtime_error naming the file and what failed.
    Mp4Writer(const std::string& file, const Mp4Options& options);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // The next video frame, RGBA rows from the top, width x height.
    void addFrame(const std::uint8_t* rgba);
    // The whole sound of language `language` (an index into options.languages), mono samples.
    void setSound(std::size_t language, std::vector<std::int16_t> samples);
    // More sound after what was given so far, for a recording made as it plays: what is encoded
    // is not kept. Sound missing when a frame needs it is silence.
    void appendSound(std::size_t language, const std::vector<std::int16_t>& samples);
    // A caption shown from `start` for `duration` seconds.
    void addCaption(std::size_t language, double start, double duration, const std::string& text);
    // Encodes the sound and captions, flushes, writes the trailer. Throws on failure.
    void finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace refit::clips
