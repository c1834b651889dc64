#pragma once
// Records a played visit into a folder: every frame into visit.mp4 (H.264), a contact sheet
// (contact-sheet.png) with the frame that ends each part of the visit, and how long each frame
// took to play (frame-times.txt, a histogram). The video is written beside its final name and
// renamed once complete, so a failed or interrupted recording leaves no half-written visit.mp4.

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
};

struct VisitFiles {
    std::filesystem::path video, sheet, frameTimes;
    int frames = 0;
    double seconds = 0; // the video's length
};

class VisitRecorder {
public:
    // Makes the folder and opens the video for width x height frames at fps (odd sizes lose
    // their last column or row: H.264 wants even ones). Throws std::runtime_error naming the
    // folder or the file and what failed.
    VisitRecorder(const std::filesystem::path& folder, int width, int height, int fps);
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
    // Completes the video, then writes the sheet and the frame times. Throws std::runtime_error
    // naming the file that could not be written.
    VisitFiles finish();
    const FrameTimes& frameTimes() const { return times_; }

private:
    void closePart();

    std::filesystem::path folder_, partial_;
    int width_, height_, fps_;
    std::unique_ptr<clips::Mp4Writer> video_;
    std::vector<std::uint8_t> even_; // the frame cropped to even sides
    FrameTimes times_;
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
