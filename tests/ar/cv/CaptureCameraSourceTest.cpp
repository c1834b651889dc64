// Camera pictures from a recorded file and from devices: a file plays at its own rate and starts
// again when it ends; what does not open says why; a picture its reader keeps is never written
// over by the next one, whichever source made it.

#include "platform/ar/cv/CaptureCameraSource.h"
#include "platform/ar/cv/SyntheticCameraSource.h"

#include "clips/detail/Mp4Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace refit::ar;

namespace {

// A recording of `levels.size()` frames at `fps`, frame k a plain grey of levels[k].
std::string writeRecording(const std::string& name, const std::vector<int>& levels, int fps) {
    auto file = (std::filesystem::temp_directory_path() / name).string();
    refit::clips::Mp4Options options;
    options.width = 160;
    options.height = 120;
    options.fps = fps;
    options.crf = 10;
    options.languages.clear();
    refit::clips::Mp4Writer writer(file, options);
    for (int level : levels) {
        std::vector<std::uint8_t> rgba(160 * 120 * 4, static_cast<std::uint8_t>(level));
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        writer.addFrame(rgba.data());
    }
    writer.finish();
    return file;
}

} // namespace

TEST(CaptureCameraSource, ARecordedFilePlaysAtItsRateAndStartsAgainWhenItEnds) {
    const std::vector<int> levels{30, 65, 100, 135, 170, 205};
    std::string file = writeRecording("refit_capture_levels.mp4", levels, 8);
    CaptureCameraSource source(CaptureCameraSource::Kind::File, file);
    ASSERT_TRUE(source.isOpen()) << source.lastError();
    EXPECT_EQ(source.intrinsics().width, 160);
    EXPECT_EQ(source.intrinsics().height, 120);
    // Frames at 1/8 s (exact in binary) over two and a half plays of the file: each picture is
    // shown for one frame time, the first one too after the file started again.
    for (int n = 0; n < 15; ++n) {
        CameraFrame frame;
        ASSERT_TRUE(source.read(n * 0.125, frame)) << n;
        ASSERT_EQ(frame.color.type(), CV_8UC3) << n;
        ASSERT_EQ(frame.gray.size(), cv::Size(160, 120)) << n;
        EXPECT_EQ(frame.index, n);
        EXPECT_NEAR(cv::mean(frame.gray)[0], levels[static_cast<std::size_t>(n) % levels.size()], 4)
            << "frame " << n;
    }
    // Frames faster than the file's rate show its pictures again.
    CaptureCameraSource again(CaptureCameraSource::Kind::File, file);
    CameraFrame first, second;
    ASSERT_TRUE(again.read(1.0, first));
    ASSERT_TRUE(again.read(1.0 + 1.0 / 60, second));
    EXPECT_EQ(cv::norm(first.color, second.color, cv::NORM_INF), 0);
    EXPECT_EQ(second.index, 1);
    std::filesystem::remove(file);
}

TEST(CaptureCameraSource, APictureItsReaderKeepsIsNotWrittenOverByTheNext) {
    // Sources draw into the frame's buffers again once nobody else holds them.
    std::string file = writeRecording("refit_capture_kept.mp4", {40, 200, 90}, 8);
    CaptureCameraSource recorded(CaptureCameraSource::Kind::File, file);
    ASSERT_TRUE(recorded.isOpen()) << recorded.lastError();
    cv::Mat card(90, 120, CV_8UC3);
    cv::randu(card, 0, 255);
    SyntheticCard printed;
    printed.name = "card";
    printed.picture = card;
    SyntheticCameraSource synthetic({printed}, SyntheticPath(SyntheticPath::Kind::Random, 3),
                                    CameraIntrinsics::forResolution(160, 120));
    synthetic.setDrawing(SyntheticDrawing::Warp);
    for (CameraSource* source : std::initializer_list<CameraSource*>{&recorded, &synthetic}) {
        CameraFrame frame;
        ASSERT_TRUE(source->read(0, frame));
        cv::Mat keptColor = frame.color, keptGray = frame.gray;
        cv::Mat colorThen = frame.color.clone(), grayThen = frame.gray.clone();
        for (int n = 1; n < 3; ++n) {
            ASSERT_TRUE(source->read(n * 0.125, frame));
            EXPECT_GT(cv::norm(frame.gray, grayThen, cv::NORM_INF), 0) << source->description();
        }
        EXPECT_EQ(cv::norm(keptColor, colorThen, cv::NORM_INF), 0) << source->description();
        EXPECT_EQ(cv::norm(keptGray, grayThen, cv::NORM_INF), 0) << source->description();
    }
    std::filesystem::remove(file);
}

TEST(CaptureCameraSource, WhatDoesNotOpenSaysWhy) {
    auto dir = std::filesystem::temp_directory_path() / "refit_capture_errors";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "notes.mp4") << "not a recording";
    // A recording cut short: its index is there, its pictures are not.
    std::string whole = writeRecording("refit_capture_whole.mp4", {40, 80, 120}, 8);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);
    std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, pictures + 16);
    std::filesystem::remove(whole);
    using Kind = CaptureCameraSource::Kind;
    struct Case {
        Kind kind;
        std::string location, error;
    } cases[] = {
        {Kind::File, (dir / "absent.mp4").string(), "no such file"},
        {Kind::File, dir.string(), "no such file"},
        {Kind::File, (dir / "notes.mp4").string(), "not a video file that can be read"},
        {Kind::File, (dir / "cut.mp4").string(), "no picture could be read"},
        {Kind::File, std::string(REFIT_ASSETS_DIR) + "/clips/tests/sound-only.m4a",
         "not a video file that can be read"},
        {Kind::Device, "/dev/video-none", "no such device"},
        // A device that is there but no camera.
        {Kind::Device, "/dev/null", "the device does not open as a V4L2 camera"},
    };
    for (const Case& c : cases) {
        CaptureCameraSource source(c.kind, c.location);
        EXPECT_FALSE(source.isOpen()) << c.location;
        EXPECT_EQ(source.lastError(), c.error) << c.location;
        CameraFrame frame;
        EXPECT_FALSE(source.read(0, frame)) << c.location;
        EXPECT_FALSE(source.reopen()) << c.location;
        EXPECT_EQ(source.lastError(), c.error) << c.location;
    }
    std::filesystem::remove_all(dir);
}
