/*
 * Tests the recording of a visit, from its small parts up to the files it writes. The helpers
 * paint solid pictures and read single pixels back, so a sheet or a video frame can be judged by
 * its colour at a known place. The middle tests feed frame times in seconds and compare the text
 * made from them in milliseconds. The last two run the recorder in a scratch folder: parts begin,
 * frames are added, and finish() turns the partial video into the final one.
 */
#include "refit/VisitRecorder.h"

#include "platform/render/ImageCodec.h"
#include "platform/video/ffmpeg/VideoDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace refit::host {
namespace {

using Colour = std::array<std::uint8_t, 4>;

Texture solid(int width, int height, Colour c) {
    Texture t(width, height);
    auto& px = t.editPixels();
    for (std::size_t i = 0; i < px.size(); i += 4)
        std::copy(c.begin(), c.end(), px.begin() + static_cast<std::ptrdiff_t>(i));
    return t;
}

Colour pixel(const Texture& t, int x, int y) {
    const auto* p = t.pixels().data() + (static_cast<std::size_t>(y) * t.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Compares red, green and blue only. The bytes widen to int before the subtraction, so 40 - 60
// gives -20 and does not wrap.
bool near(Colour a, Colour b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance)
            return false;
    return true;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        // mkdtemp writes the unique name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/refit-visit-XXXXXX";
        dir = mkdtemp(name);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

constexpr Colour Red{220, 40, 40, 255}, Blue{40, 60, 220, 255}, Green{40, 200, 60, 255};

TEST(VisitRecorder, SheetTimesInMinutesSecondsAndTenths) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.96 rounds to 60.0 and has to carry into the minutes, not show as 0:60.0. Times below zero
    // become zero, and minutes run on past 59 as there is no hours field.
    for (auto c : {Case{0, "0:00.0"}, Case{65.34, "1:05.3"}, Case{59.96, "1:00.0"},
                   Case{-2, "0:00.0"}, Case{3600, "60:00.0"}})
        EXPECT_EQ(sheetTime(c.seconds), c.text) << c.seconds;
}

TEST(VisitRecorder, ContactSheetPlacesEachPictureWithItsCaptionInRows) {
    std::vector<SheetCell> cells;
    for (Colour c : {Red, Blue, Green})
        cells.push_back({solid(160, 90, c), 1.5,
                         "a label far too long to fit under its picture "
                         "so that it takes two lines and ends in dots"});
    SheetLayout layout{.columns = 2, .cellWidth = 80, .margin = 4};
    // A 160 x 90 picture scaled to 80 wide is 45 high; with its caption and one margin that is the
    // distance from one row to the next.
    const int caption = layout.captionHeight, row = 45 + caption + 4;
    Texture sheet = makeContactSheet(cells, layout);
    // Two columns of 80 px, two rows of 45 px pictures with their captions, margins around.
    ASSERT_EQ(sheet.width(), 4 + 2 * (80 + 4));
    ASSERT_EQ(sheet.height(), 4 + 2 * row);
    EXPECT_EQ(pixel(sheet, 4 + 40, 4 + 20), Red);
    EXPECT_EQ(pixel(sheet, 4 + 84 + 40, 4 + 20), Blue);
    EXPECT_EQ(pixel(sheet, 4 + 40, 4 + row + 20), Green);
    // The caption is drawn under the picture: the time and two lines of label, none of it in
    // the margins beside and below the cell.
    Colour background = pixel(sheet, 1, 1);
    // Counts the pixels unlike the background in a half-open rectangle: x1 and y1 lie outside it.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pixel(sheet, x, y) != background;
        return n;
    };
    const int captionTop = 4 + 45;
    // The caption is taken as three equal bands, the time in the first and the label in the other
    // two. Asking for more than 20 pixels keeps a stray dot from passing as text.
    EXPECT_GT(inked(4, captionTop, 84, captionTop + caption / 3), 20) << "the time";
    EXPECT_GT(inked(4, captionTop + caption * 2 / 3, 84, captionTop + caption), 20)
        << "the label's second line";
    EXPECT_EQ(inked(84, captionTop, 88, captionTop + caption), 0);
    EXPECT_EQ(inked(4, captionTop + caption, 84, 4 + row), 0);
    // The empty place after the last picture stays background.
    EXPECT_EQ(pixel(sheet, 4 + 84 + 40, 4 + row + 20), background);

    EXPECT_THROW(makeContactSheet({}), std::invalid_argument);
    EXPECT_THROW(makeContactSheet({SheetCell{}}), std::invalid_argument);
}

TEST(VisitRecorder, FrameTimeHistogramCountsEachBucket) {
    FrameTimes times{{0.001, 0.004, 0.0041, 0.012, 0.031}};
    // Both figures are real frame times from the sorted list: the third of five is the median, and
    // with so few frames the 95th percentile is the longest.
    EXPECT_EQ(times.summary(), "5 frames: median 4.1 ms, 95th percentile 31.0 ms, longest 31.0 ms");
    std::string histogram = times.histogram(5);
    EXPECT_NE(histogram.find("    0-5     ms      3 ###"), std::string::npos) << histogram;
    EXPECT_NE(histogram.find("   10-15    ms      1 #"), std::string::npos) << histogram;
    EXPECT_NE(histogram.find("   30-35    ms      1 #"), std::string::npos) << histogram;
    EXPECT_EQ(histogram.find("5-10"), std::string::npos) << "empty buckets are left out";
    EXPECT_EQ(FrameTimes{}.summary(), "no frames");
}

TEST(VisitRecorder, FrameTimesSplitPerSceneInTheOrderFirstShown) {
    VisitFrameTimes times;
    struct Frame {
        const char* scene;
        double seconds;
    };
    // The title, the exhibit, the title again (an idle reset), the floor, and a frame drawn
    // before any scene.
    for (Frame f : {Frame{"attract", 0.010},
                    {"attract", 0.012},
                    {"attract", 0.030},
                    {"exhibit", 0.050},
                    {"exhibit", 0.055},
                    {"exhibit", 0.061},
                    {"exhibit", 0.100},
                    {"attract", 0.011},
                    {"floor", 0.020},
                    {"floor", 0.022},
                    {"", 0.5}})
        times.add(f.scene, f.seconds);

    // Going back to attract adds to its first entry, so three names give three scenes; the empty
    // name makes none.
    ASSERT_EQ(times.scenes.size(), 3u);
    struct Expected {
        const char* scene;
        const char* summary;
    };
    // With an even count the median is the lower middle value: attract sorts to 10, 11, 12, 30 and
    // gives 11.0, not 11.5.
    const Expected expected[] = {
        {"attract", "4 frames: median 11.0 ms, 95th percentile 30.0 ms, longest 30.0 ms"},
        {"exhibit", "4 frames: median 55.0 ms, 95th percentile 100.0 ms, longest 100.0 ms"},
        {"floor", "2 frames: median 20.0 ms, 95th percentile 22.0 ms, longest 22.0 ms"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(times.scenes[i].first, expected[i].scene);
        EXPECT_EQ(times.scenes[i].second.summary(), expected[i].summary) << expected[i].scene;
    }
    EXPECT_EQ(times.whole.seconds.size(), 11u) << "a frame without a scene counts in the whole";

    // The file: the whole visit, then each scene with its own buckets.
    std::string report = times.report(5);
    auto at = [&](const std::string& text) { return report.find(text); };
    ASSERT_NE(at("The whole visit: 11 frames: "), std::string::npos) << report;
    ASSERT_LT(at("The whole visit: "), at("\nattract: 4 frames: "));
    ASSERT_LT(at("\nattract: "), at("\nexhibit: 4 frames: "));
    ASSERT_LT(at("\nexhibit: "), at("\nfloor: 2 frames: "));
    // Cut from attract's heading up to exhibit's, so that the bucket checks below cannot match
    // another scene's lines.
    std::string attract = report.substr(at("\nattract: "), at("\nexhibit: ") - at("\nattract: "));
    EXPECT_NE(attract.find("   10-15    ms      3 #"), std::string::npos) << attract;
    EXPECT_NE(attract.find("   30-35    ms      1 #"), std::string::npos) << attract;
    EXPECT_EQ(attract.find("50-55"), std::string::npos) << "the exhibit's frames are its own";

    std::vector<std::string> lines = times.summaryLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "frame times: " + times.whole.summary());
    EXPECT_EQ(lines[1], std::string("frame times in attract: ") + expected[0].summary);
    // Three frames in 10-15 make the full block; one in 30-35 is a third of that, 2.67 eighths,
    // drawn as three. The spaces are the empty buckets between.
    EXPECT_EQ(lines[2], "    10-35 ms █   ▃");
    EXPECT_EQ(lines[5], std::string("frame times in floor: ") + expected[2].summary);
}

TEST(VisitRecorder, TheOneLineHistogramHasAColumnABucketAndWidensThemToFit) {
    struct Case {
        std::vector<double> seconds;
        int columns;
        const char* line;
    };
    // Bars are eighths of the fullest column, rounded: three frames against five is 4.8, so five.
    // The five buckets from 10 to 35 do not fit in two columns, so each column takes three of
    // them, 15 ms, and the range ends at 40. A time on a border, such as 15 ms, counts in the
    // upper bucket.
    const Case cases[] = {
        {{0.010, 0.012, 0.030}, 40, "10-35 ms █   ▄"},
        {{0.010, 0.012, 0.030}, 2, "10-40 ms █▄"},
        {{0.0042}, 40, "0-5 ms █"},
        {{0.010, 0.011, 0.012, 0.013, 0.014, 0.015, 0.016, 0.017}, 40, "10-20 ms █▅"},
        {{}, 40, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTimes{c.seconds}.histogramLine(5, c.columns), c.line) << c.columns;
}

TEST(VisitRecorder, WritesTheVideoTheSheetOfItsPartsAndTheFrameTimes) {
    Scratch scratch;
    auto folder = scratch.dir / "out";
    // An odd size: the video loses the last column and row.
    VisitRecorder recorder(folder, 65, 49, 10);
    recorder.beginPart(0, "red");
    for (int i = 0; i < 6; ++i)
        recorder.addFrame(solid(65, 49, Red), i * 0.1, 0.02);
    // This part starts and ends at 0.6 s without a frame, so the sheet must have no cell for it.
    recorder.beginPart(0.6, "nothing shown");
    recorder.beginPart(0.6, "blue");
    for (int i = 6; i < 12; ++i)
        recorder.addFrame(solid(65, 49, Blue), i * 0.1, 0.03);
    // Refused although it matches the video's 64 x 48: frames must have the size given to the
    // constructor. It is not counted either, as finish() still reports 12.
    EXPECT_THROW(recorder.addFrame(solid(64, 48, Blue), 1.2, 0.01), std::invalid_argument);
    EXPECT_TRUE(std::filesystem::exists(folder / "visit.mp4.partial"));
    VisitFiles files = recorder.finish();

    EXPECT_EQ(files.video, folder / "visit.mp4");
    EXPECT_EQ(files.frames, 12);
    EXPECT_DOUBLE_EQ(files.seconds, 1.2);
    EXPECT_FALSE(std::filesystem::exists(folder / "visit.mp4.partial"));
    ffmpeg::VideoDecoder video("file:" + files.video.string(), "file");
    EXPECT_EQ(video.width(), 64);
    EXPECT_EQ(video.height(), 48);
    EXPECT_NEAR(video.length(), 1.2, 0.11);
    Texture shown;
    // 0.3 and 0.9 s are the middles of the red and the blue part, so landing a frame early or late
    // shows the same colour.
    video.seek(0.3);
    video.convertTo(shown);
    EXPECT_TRUE(near(pixel(shown, 32, 24), Red, 24));
    video.seek(0.9);
    video.convertTo(shown);
    EXPECT_TRUE(near(pixel(shown, 32, 24), Blue, 24));

    // One picture per part that had frames: the end of the red part, then the blue one.
    auto sheet = decodeTexture(readText(files.sheet), files.sheet.string());
    // Two cells 320 wide with margins of 8 make 664, and the second cell's middle is at 8 + 328 +
    // 160 = 496.
    EXPECT_EQ(sheet->width(), 8 + 2 * (320 + 8));
    EXPECT_TRUE(near(pixel(*sheet, 8 + 160, 8 + 100), Red, 2));
    EXPECT_TRUE(near(pixel(*sheet, 8 + 328 + 160, 8 + 100), Blue, 2));

    std::string times = readText(files.frameTimes);
    // Built from the third argument of addFrame, not the picture times: six of 20 ms and six of
    // 30, lower middle 20.
    EXPECT_NE(times.find("12 frames: median 20.0 ms"), std::string::npos) << times;
}

TEST(VisitRecorder, AnUnfinishedRecordingLeavesNoVideo) {
    Scratch scratch;
    {
        // The inner block destroys the recorder without finish(), which has to remove what it
        // wrote but keep the folder, made by the test.
        VisitRecorder recorder(scratch.dir, 32, 32, 30);
        recorder.addFrame(solid(32, 32, Green), 0, 0.01);
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.dir));
    // A plain file in the folder's place makes creating it fail. Only the start of the message is
    // compared, not the reason after it.
    std::ofstream(scratch.dir / "file") << "in the way";
    try {
        VisitRecorder recorder(scratch.dir / "file", 32, 32, 30);
        FAIL() << "a file where the folder goes";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with((scratch.dir / "file").string() +
                                                      ": cannot make the folder: "))
            << e.what();
    }
}

} // namespace
} // namespace refit::host
