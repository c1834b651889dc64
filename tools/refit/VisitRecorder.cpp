#include "refit/VisitRecorder.h"

#include "clips/detail/Mp4Writer.h"
#include "platform/render/ImageCodec.h"
#include "platform/assets/AssetStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace refit::host {

namespace {
constexpr int SheetCellWidth = 320;

double percentile(std::vector<double> sorted, double p) {
    std::size_t at =
        static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(at, sorted.size() - 1)];
}
} // namespace

std::string FrameTimes::summary() const {
    if (seconds.empty())
        return "no frames";
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return fmt::format("{} frames: median {:.1f} ms, 95th percentile {:.1f} ms, longest {:.1f} ms",
                       sorted.size(), percentile(sorted, 0.5) * 1000,
                       percentile(sorted, 0.95) * 1000, sorted.back() * 1000);
}

std::string FrameTimes::histogram(double bucketMs) const {
    std::string out = summary() + "\n";
    if (seconds.empty() || !(bucketMs > 0))
        return out;
    double longest = *std::max_element(seconds.begin(), seconds.end()) * 1000;
    auto buckets = static_cast<std::size_t>(longest / bucketMs) + 1;
    std::vector<int> counts(std::min<std::size_t>(buckets, 1000));
    for (double s : seconds)
        ++counts[std::min(counts.size() - 1, static_cast<std::size_t>(s * 1000 / bucketMs))];
    int most = *std::max_element(counts.begin(), counts.end());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        int bar = std::max(1, static_cast<int>(std::lround(50.0 * counts[i] / most)));
        out += fmt::format("{:5.0f}-{:<5.0f} ms {:6} {}\n", static_cast<double>(i) * bucketMs,
                           static_cast<double>(i + 1) * bucketMs, counts[i],
                           std::string(static_cast<std::size_t>(bar), '#'));
    }
    return out;
}

VisitRecorder::VisitRecorder(const std::filesystem::path& folder, int width, int height, int fps)
    : folder_(folder), partial_(folder / "visit.mp4.partial"), width_(width), height_(height),
      fps_(fps) {
    if (width < 16 || height < 16 || fps <= 0)
        throw std::runtime_error(fmt::format("{}: cannot record {}x{} frames at {} fps",
                                             folder.string(), width, height, fps));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw std::runtime_error(
            fmt::format("{}: cannot make the folder: {}", folder.string(),
                        error ? error.message() : "a file of that name is in the way"));
    clips::Mp4Options options;
    options.width = width & ~1;
    options.height = height & ~1;
    options.fps = fps;
    options.keyframeEvery = fps * 2;
    options.crf = 23;
    options.lowMemory = true;
    options.languages.clear(); // pictures only
    video_ = std::make_unique<clips::Mp4Writer>(partial_.string(), options);
    // Until the script names its first part, the visit is one part.
    label_ = "the visit";
    partOpen_ = true;
}

VisitRecorder::~VisitRecorder() {
    if (!finished_) {
        video_.reset();
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored);
    }
}

void VisitRecorder::closePart() {
    if (partOpen_ && haveLast_)
        cells_.push_back({last_, lastTime_, label_});
    partOpen_ = false;
    haveLast_ = false;
}

void VisitRecorder::beginPart(double, const std::string& label) {
    closePart();
    label_ = label;
    partOpen_ = true;
}

void VisitRecorder::addFrame(const Texture& frame, double time, double playSeconds) {
    if (frame.width() != width_ || frame.height() != height_ || frame.pixels().empty())
        throw std::invalid_argument(fmt::format("a {}x{} frame in a {}x{} recording", frame.width(),
                                                frame.height(), width_, height_));
    const std::uint8_t* rgba = frame.pixels().data();
    int w = width_ & ~1, h = height_ & ~1;
    if (w != width_ || h != height_) {
        even_.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::copy_n(rgba + static_cast<std::size_t>(y) * width_ * 4,
                        static_cast<std::size_t>(w) * 4,
                        even_.data() + static_cast<std::size_t>(y) * w * 4);
        rgba = even_.data();
    }
    try {
        video_->addFrame(rgba);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(fmt::format("{} (recording the visit)", e.what()));
    }
    ++frames_;
    times_.seconds.push_back(playSeconds);
    if (partOpen_) {
        last_ = scaledPicture(frame, SheetCellWidth);
        lastTime_ = time;
        haveLast_ = true;
    }
}

VisitFiles VisitRecorder::finish() {
    closePart();
    VisitFiles files;
    files.video = folder_ / "visit.mp4";
    files.sheet = folder_ / "contact-sheet.png";
    files.frameTimes = folder_ / "frame-times.txt";
    files.frames = frames_;
    files.seconds = static_cast<double>(frames_) / fps_;
    video_->finish();
    video_.reset();
    std::error_code error;
    std::filesystem::rename(partial_, files.video, error);
    if (error)
        throw std::runtime_error(
            fmt::format("{}: cannot write the file: {}", files.video.string(), error.message()));
    finished_ = true;
    if (!cells_.empty()) {
        Texture sheet = makeContactSheet(cells_, {.columns = 4, .cellWidth = SheetCellWidth});
        writePng(files.sheet.string(), sheet.width(), sheet.height(), sheet.pixels().data());
    } else {
        files.sheet.clear();
    }
    try {
        writeFileAtomically(files.frameTimes.string(),
                            "How long each frame of the visit took to play (stepping the world "
                            "and drawing it), in buckets of 5 ms\n" +
                                times_.histogram());
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    return files;
}

} // namespace refit::host
