#pragma once
// Records a played visit into a folder: every frame into visit.mp4 (H.264 pictures, AAC sound:
// what the visitor hears, and mov_text subtitles: the captions on screen, both timed to the
// frames), a contact sheet (contact-sheet.png) with the frame that ends each part of the visit,
// and how long each frame took to play (frame-times.txt: histograms of the whole visit and of
// each scene). The video is written beside its final name and renamed once complete, so a failed
// or interrupted recording leaves no half-written visit.mp4.

#include "refit/ContactSheet.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace refit::clips {
class Mp4Writer;
}

namespace refit::host {

// The distribution of frame times: buckets of a fixed width, the median, the 95th percentile and
// the longest. Empty for no frames.
struct FrameTimes {
    std::vector<double> seconds; // one per frame, in playing order
    // "1264 frames: median 23.1 ms, 95th percentile 31.0 ms, longest 80.2 ms"
    std::string summary() const;
    // The summary and one line per bucket: "  20-25 ms  412 ############".
    std::string histogram(double bucketMs = 5) const;
    // The histogram on one line, a column a bucket from the shortest frame's to the longest's,
    // its height the bucket's share of the fullest: "10-35 ms ▂█▃▁ ▁". Buckets widen (by whole
    // bucketMs) so that there are at most `columns`. Empty for no frames.
    std::string histogramLine(double bucketMs = 5, int columns = 40) const;
};

// Frame times of the whole visit and of each scene, the scenes in the order first shown (a scene
// shown twice counts both times in one).
struct VisitFrameTimes {
    FrameTimes whole;
    std::vector<std::pair<std::string, FrameTimes>> scenes;

    // A frame of the scene; a frame without a scene counts in the whole only.
    void add(const std::string& scene, double seconds);
    // frame-times.txt: the whole visit's histogram, then each scene's under its name.
    std::string report(double bucketMs = 5) const;
    // For the console: the whole visit's summary, then each scene's with its histogram on one line
    // below it ("    10-35 ms ▂█▃▁ ▁", one column a bucket).
    std::vector<std::string> summaryLines() const;
};

// What a frame adds to the recording besides its picture.
struct VisitFrame {
    double time = 0;        // seconds into the visit
    double playSeconds = 0; // how long it took to play and draw the frame
    std::string scene;      // the scene shown
    // What is heard while the frame shows: mono samples at VisitRecorder::SampleRate, as many as
    // samplesForNextFrame() (fewer are padded with silence, more are cut); empty: silence.
    std::vector<std::int16_t> sound;
    std::string caption; // the captions on screen, lines joined by "\n"; empty: none
};

struct VisitFiles {
    std::filesystem::path video, sheet, frameTimes;
    int frames = 0;
    double seconds = 0; // the video's length
};

class VisitRecorder {
public:
    static constexpr int SampleRate = 22050;

    // Makes the folder and opens the video for width x height frames at fps (odd sizes lose
    // their last column or row: H.264 wants even ones); soundLanguage tags the sound and the
    // subtitles (ISO 639-2). Throws std::runtime_error naming the folder or the file and what
    // failed.
    VisitRecorder(const std::filesystem::path& folder, int width, int height, int fps,
                  const std::string& soundLanguage = "und");
    ~VisitRecorder(); // unfinished: the partial video is removed
    VisitRecorder(const VisitRecorder&) = delete;
    VisitRecorder& operator=(const VisitRecorder&) = delete;

    // A new part of the visit begins at time (seconds into it); the sheet shows the frame that
    // ends each part. Parts without a frame are left out.
    void beginPart(double time, const std::string& label);
    // The next frame: RGBA rows from the top, of the size given (a frame of another size is a
    // std::invalid_argument); playSeconds: how long it took to play it. Throws std::runtime_error
    // when encoding fails.
    void addFrame(const Texture& frame, double time, double playSeconds);
    // The same with what the frame sounds like and the captions it shows.
    void addFrame(const Texture& frame, const VisitFrame& content);
    // How many samples of sound the next frame lasts (its share of whole frames' time).
    std::size_t samplesForNextFrame() const;
    // Completes the video, then writes the sheet and the frame times. Throws std::runtime_error
    // naming the file that could not be written.
    VisitFiles finish();
    const VisitFrameTimes& frameTimes() const { return times_; }

private:
    void closePart();
    void closeCaption();

    std::filesystem::path folder_, partial_;
    int width_, height_, fps_;
    std::unique_ptr<clips::Mp4Writer> video_;
    std::vector<std::uint8_t> even_;  // the frame cropped to even sides
    std::vector<std::int16_t> sound_; // the frame's sound, padded or cut to its length
    VisitFrameTimes times_;
    std::string caption_; // the caption on screen since captionFrom_
    int captionFrom_ = 0;
    std::vector<SheetCell> cells_;
    std::string label_;
    bool partOpen_ = false;
    bool haveLast_ = false;
    Texture last_; // the newest frame, small: the end of the part being played
    double lastTime_ = 0;
    int frames_ = 0;
    bool finished_ = false;
};

} // namespace refit::host
