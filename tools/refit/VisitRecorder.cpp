/*
 * Encodes a visit frame by frame into a video and, at the end, writes a contact sheet and a table
 * of frame times. Each addFrame() passes sound and picture to the writer, advances the frame count
 * and keeps a small copy of the picture. That count is the recording's clock: sound lengths and
 * caption times come from it and not from the world's time. Parts and captions stay open until the
 * next one or finish() closes them. finish() comes once, after the last frame, because it gives up
 * the writer.
 */
#include "refit/VisitRecorder.h"

#include "clips/detail/Mp4Writer.h"
#include "platform/render/ImageCodec.h"
#include "platform/assets/AssetStore.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace refit::host {

namespace {
constexpr int SheetCellWidth = 320;

// Nearest rank, without interpolation, on values already in ascending order: of 5 times the median
// is ceil(2.5) = 3, so index 2. The list must not be empty, or size() - 1 wraps around; summary()
// returns before that.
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
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (seconds.empty() || !(bucketMs > 0))
        return out;
    double longest = *std::max_element(seconds.begin(), seconds.end()) * 1000;
    // The extra bucket holds the longest time itself: 80.2 ms in buckets of 5 gives 16 + 1 = 17,
    // the last from 80 to 85.
    auto buckets = static_cast<std::size_t>(longest / bucketMs) + 1;
    // At most 1000 rows, so one very long frame cannot blow up the table. Times beyond them count
    // in the last row, which at 5 ms starts at 4995 ms.
    std::vector<int> counts(std::min<std::size_t>(buckets, 1000));
    for (double s : seconds)
        ++counts[std::min(counts.size() - 1, static_cast<std::size_t>(s * 1000 / bucketMs))];
    int most = *std::max_element(counts.begin(), counts.end());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        // The fullest bucket gets 50 marks, and a bucket with few frames at least one: 1 frame
        // against 400 would round to 0 and vanish.
        int bar = std::max(1, static_cast<int>(std::lround(50.0 * counts[i] / most)));
        out += fmt::format("{:5.0f}-{:<5.0f} ms {:6} {}\n", static_cast<double>(i) * bucketMs,
                           static_cast<double>(i + 1) * bucketMs, counts[i],
                           std::string(static_cast<std::size_t>(bar), '#'));
    }
    return out;
}

std::string FrameTimes::histogramLine(double bucketMs, int columns) const {
    if (seconds.empty() || !(bucketMs > 0) || columns < 1)
        return {};
    auto [shortest, longest] = std::minmax_element(seconds.begin(), seconds.end());
    // Starts at a whole multiple of the bucket. Times from 12 to 33 ms at 5 ms give low 10, span
    // 23 and 5 narrow buckets, which fit in 40 columns: the line covers 10-35 ms.
    double low = std::floor(*shortest * 1000 / bucketMs) * bucketMs;
    double span = *longest * 1000 - low;
    double narrow = std::floor(span / bucketMs) + 1;
    // Widens by whole buckets once they no longer fit: from 10 to 1012 ms there are 201 narrow
    // ones, ceil(201 / 40) = 6, so each column covers 30 ms and 34 are drawn.
    double width = bucketMs * std::ceil(narrow / columns);
    auto buckets = static_cast<std::size_t>(span / width) + 1;
    std::vector<int> counts(buckets);
    for (double s : seconds)
        ++counts[std::min(buckets - 1, static_cast<std::size_t>((s * 1000 - low) / width))];
    int most = *std::max_element(counts.begin(), counts.end());
    // The share is rounded up to eighths, so a bucket with any frame shows a bar: 1 of 100 gives
    // the lowest, 50 of 100 the fourth, the fullest the eighth. A blank means no frames at all.
    static const char* const Heights[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
    std::string bars;
    for (int count : counts)
        bars += count == 0 ? " " : Heights[std::clamp((count * 8 + most - 1) / most - 1, 0, 7)];
    return fmt::format("{:.0f}-{:.0f} ms {}", low, low + static_cast<double>(buckets) * width,
                       bars);
}

void VisitFrameTimes::add(const std::string& scene, double seconds) {
    whole.seconds.push_back(seconds);
    if (scene.empty())
        return;
    // A linear search in a vector, because a map would sort the scenes by name and lose the order
    // in which they were shown.
    auto found = std::find_if(scenes.begin(), scenes.end(),
                              [&](const auto& entry) { return entry.first == scene; });
    if (found == scenes.end())
        found = scenes.insert(scenes.end(), {scene, FrameTimes{}});
    found->second.seconds.push_back(seconds);
}

std::string VisitFrameTimes::report(double bucketMs) const {
    std::string out = "The whole visit: " + whole.histogram(bucketMs);
    for (const auto& [scene, times] : scenes)
        out += "\n" + scene + ": " + times.histogram(bucketMs);
    return out;
}

std::vector<std::string> VisitFrameTimes::summaryLines() const {
    std::vector<std::string> lines{"frame times: " + whole.summary()};
    for (const auto& [scene, times] : scenes) {
        lines.push_back(fmt::format("frame times in {}: {}", scene, times.summary()));
        lines.push_back("    " + times.histogramLine());
    }
    return lines;
}

VisitRecorder::VisitRecorder(const std::filesystem::path& folder, int width, int height, int fps,
                             const std::string& soundLanguage)
    : folder_(folder), partial_(folder / "visit.mp4.partial"), width_(width), height_(height),
      fps_(fps) {
    if (width < 16 || height < 16 || fps <= 0)
        throw std::runtime_error(fmt::format("{}: cannot record {}x{} frames at {} fps",
                                             folder.string(), width, height, fps));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Checked as well as the error code, since the path may exist as something other than a
    // folder.
    if (error || !std::filesystem::is_directory(folder))
        throw std::runtime_error(
            fmt::format("{}: cannot make the folder: {}", folder.string(),
                        error ? error.message() : "a file of that name is in the way"));
    clips::Mp4Options options;
    // Clearing the lowest bit rounds down to even: 1081 becomes 1080. addFrame() crops with the
    // same expression, and the two must agree, as the writer gets bare pixels without a size.
    options.width = width & ~1;
    options.height = height & ~1;
    options.fps = fps;
    // Counted in frames: a keyframe every two seconds of video.
    options.keyframeEvery = fps * 2;
    options.crf = 23;
    options.lowMemory = true;
    options.languages = {soundLanguage};
    options.sampleRate = SampleRate;
    options.audioBitrate = 32000;
    // A caption is written once it ends; a second of waiting packets is enough.
    options.interleaveSeconds = 1;
    video_ = std::make_unique<clips::Mp4Writer>(partial_.string(), options);
    // FFmpeg's own lines would land among a person's console lines; every failure the recording
    // meets is reported in its own words.
    av_log_set_level(AV_LOG_QUIET);
    // Until the script names its first part, the visit is one part.
    label_ = "the visit";
    partOpen_ = true;
}

VisitRecorder::~VisitRecorder() {
    if (!finished_) {
        // The writer goes first, so that it has let go of the file before it is removed. The error
        // is dropped because a destructor must not throw.
        video_.reset();
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored);
    }
}

// Turns the newest frame into the part's cell on the sheet. Clearing haveLast_ keeps a following
// part without frames from showing this part's picture again.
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

// The caption covers the frames from captionFrom_ up to but not including frames_: at 30 fps, 60
// to 105 starts at 2.0 s and lasts 1.5 s. One that covered no frame is not written.
void VisitRecorder::closeCaption() {
    if (!caption_.empty() && frames_ > captionFrom_)
        video_->addCaption(0, static_cast<double>(captionFrom_) / fps_,
                           static_cast<double>(frames_ - captionFrom_) / fps_, caption_);
    caption_.clear();
}

std::size_t VisitRecorder::samplesForNextFrame() const {
    // Taking the difference of two rounded-down positions keeps the sound from drifting: at 60 fps
    // a frame lasts 367.5 samples, so frames get 367 and 368 in turn. The product needs 64 bits,
    // as it passes the 32-bit range after 97391 frames.
    auto at = [&](std::int64_t frame) { return frame * SampleRate / fps_; };
    return static_cast<std::size_t>(at(frames_ + 1) - at(frames_));
}

void VisitRecorder::addFrame(const Texture& frame, double time, double playSeconds) {
    VisitFrame content;
    content.time = time;
    content.playSeconds = playSeconds;
    addFrame(frame, content);
}

void VisitRecorder::addFrame(const Texture& frame, const VisitFrame& content) {
    if (frame.width() != width_ || frame.height() != height_ || frame.pixels().empty())
        throw std::invalid_argument(fmt::format("a {}x{} frame in a {}x{} recording", frame.width(),
                                                frame.height(), width_, height_));
    const std::uint8_t* rgba = frame.pixels().data();
    int w = width_ & ~1, h = height_ & ~1;
    // Dropping a column leaves gaps between the rows, so the picture is copied row by row into a
    // tight buffer, which is reused from frame to frame.
    if (w != width_ || h != height_) {
        even_.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::copy_n(rgba + static_cast<std::size_t>(y) * width_ * 4,
                        static_cast<std::size_t>(w) * 4,
                        even_.data() + static_cast<std::size_t>(y) * w * 4);
        rgba = even_.data();
    }
    // Filled with silence first, so whatever the content does not cover stays silent.
    sound_.assign(samplesForNextFrame(), 0);
    std::copy_n(content.sound.begin(), std::min(sound_.size(), content.sound.size()),
                sound_.begin());
    // Runs before frames_ advances: the old caption ends with the previous frame and the new one
    // starts with this one. A change to no caption stores an empty text, which closeCaption()
    // skips.
    if (content.caption != caption_) {
        closeCaption();
        caption_ = content.caption;
        captionFrom_ = frames_;
    }
    try {
        video_->appendSound(0, sound_);
        video_->addFrame(rgba);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(fmt::format("{} (recording the visit)", e.what()));
    }
    // Counted after the writer has taken both sound and picture, so a frame that failed to encode
    // adds neither length nor a frame time.
    ++frames_;
    times_.add(content.scene, content.playSeconds);
    if (partOpen_) {
        // Any frame may turn out to be its part's last, so each is kept, scaled down and replacing
        // the one before.
        last_ = scaledPicture(frame, SheetCellWidth);
        lastTime_ = content.time;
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
    // Must come before the writer finishes, as the last caption is still open and needs it.
    closeCaption();
    video_->finish();
    // Destroys the writer before the rename, so that it no longer holds the file.
    video_.reset();
    std::error_code error;
    std::filesystem::rename(partial_, files.video, error);
    if (error)
        throw std::runtime_error(
            fmt::format("{}: cannot write the file: {}", files.video.string(), error.message()));
    // Set only after the rename: if that fails, the destructor still removes the partial video. A
    // later failure with the sheet or the frame times leaves the finished video in place.
    finished_ = true;
    if (!cells_.empty()) {
        Texture sheet = makeContactSheet(cells_, {.columns = 4, .cellWidth = SheetCellWidth});
        writePng(files.sheet.string(), sheet.width(), sheet.height(), sheet.pixels().data());
    } else {
        // An empty path tells the caller that there is no sheet; playVisit() checks it before
        // naming the file.
        files.sheet.clear();
    }
    try {
        writeFileAtomically(files.frameTimes.string(),
                            "How long each frame of the visit took to play (stepping the world "
                            "and drawing it), in buckets of 5 ms, for the whole visit and for each "
                            "scene\n\n" +
                                times_.report());
    } catch (const std::exception& e) {
        // Rethrown as std::runtime_error, the type that finish() promises, with the message kept.
        throw std::runtime_error(e.what());
    }
    return files;
}

} // namespace refit::host
