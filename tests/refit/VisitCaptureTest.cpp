/*
 * Checks that a recorded visit carries the sound and captions that the visitor met. The fixture
 * steps a small world with a clip player, captures each step as a frame and passes it to a
 * recorder; once that is finished, the file is read back through libavformat and libavcodec. Sound
 * is compared by its loudness over time, and captions by the text noted at each frame. The tests
 * cover ordinary playback, the French narration and a clip whose sound cannot be read.
 */
#include "refit/VisitCapture.h"

#include "platform/Platform.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "platform/video/RegisterVideo.h"
#include "platform/video/VideoPlayer.h"
#include "platform/videoui/CaptionDisplay.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "support/TempProject.h"
#include "support/TestWorld.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace refit::host {
namespace {

namespace fs = std::filesystem;
constexpr int Fps = 30;
constexpr float Dt = 1.0f / Fps;

// What the recording holds, read back through libavformat and libavcodec.
struct Recorded {
    std::vector<std::string> kinds; // "video:h264:und", "audio:aac:eng", ...
    std::vector<float> sound;       // the first sound stream, mono
    int rate = 0;
    struct Cue {
        double start, end;
        std::string text;
    };
    std::vector<Cue> cues; // the first subtitle stream's non-empty samples
};

// A stream without a language tag gives an empty string.
std::string tagOf(const AVStream* s) {
    const AVDictionaryEntry* tag = av_dict_get(s->metadata, "language", nullptr, 0);
    return tag ? tag->value : "";
}

// Reads a file's streams; sound from the audio stream tagged `language` (the first otherwise).
Recorded readBack(const fs::path& file, const std::string& language = {}) {
    Recorded r;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        // Marks the test as failed but lets it go on; the caller gets a record with no streams and
        // rate 0.
        ADD_FAILURE() << "cannot open " << file;
        return r;
    }
    int audio = -1, text = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        std::string type = av_get_media_type_string(s->codecpar->codec_type);
        r.kinds.push_back(type + ":" + avcodec_get_name(s->codecpar->codec_id) + ":" + tagOf(s));
        // The first audio stream is taken provisionally and gives way to a later one with the
        // wanted tag. If no tag matches, the first one stays.
        if (type == "audio" && (audio < 0 || (!language.empty() && tagOf(s) == language)))
            audio = static_cast<int>(i);
        if (type == "subtitle" && text < 0)
            text = static_cast<int>(i);
    }
    // Stays null when there is no audio stream. The packet loop then never touches it, since no
    // packet has stream index -1.
    AVCodecContext* decoder = nullptr;
    if (audio >= 0) {
        const AVCodec* aac = avcodec_find_decoder(format->streams[audio]->codecpar->codec_id);
        decoder = avcodec_alloc_context3(aac);
        avcodec_parameters_to_context(decoder, format->streams[audio]->codecpar);
        avcodec_open2(decoder, aac, nullptr);
        r.rate = decoder->sample_rate;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            // libavcodec's own AAC decoder gives planar float samples, so plane 0 holds the first
            // channel alone.
            const auto* samples = reinterpret_cast<const float*>(frame->extended_data[0]);
            r.sound.insert(r.sound.end(), samples, samples + frame->nb_samples);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // One packet may yield no frame yet or several, so the decoder is drained after each
        // packet it accepts.
        if (packet->stream_index == audio && avcodec_send_packet(decoder, packet) == 0)
            receive();
        // A sample of two bytes has length 0 and stands for a stretch without a caption. The
        // length is big-endian, so bytes 1 and 2 mean 258, and it bounds the text because style
        // data may follow it.
        if (packet->stream_index == text && packet->size > 2) {
            // A timed-text sample: the text's length in two bytes, then the text.
            auto length = static_cast<std::size_t>(packet->data[0] << 8 | packet->data[1]);
            // Packet times count in ticks of the stream's own time base; the factor turns them
            // into seconds.
            double base = av_q2d(format->streams[text]->time_base);
            r.cues.push_back(
                {static_cast<double>(packet->pts) * base,
                 static_cast<double>(packet->pts + packet->duration) * base,
                 std::string(reinterpret_cast<const char*>(packet->data) + 2, length)});
        }
        // av_read_frame hands over a new reference each time, which has to be released before the
        // packet is reused.
        av_packet_unref(packet);
    }
    if (decoder) {
        // A null packet tells the decoder that the input has ended, so it gives out the frames it
        // was still holding back. Without it the end of the sound would be missing.
        avcodec_send_packet(decoder, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return r;
}

double rms(const std::vector<float>& s, int rate, double from, double to) {
    // The window is cut to the sound's bounds, and one that lies wholly past the end gives 0. At a
    // rate of 1000, 0.5 to 2.0 s would cover samples 500 to 1999. A result near 0 can therefore
    // also mean that the sound is too short, which is why the length is checked separately.
    auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
    auto b = std::min(s.size(), static_cast<std::size_t>(to * rate));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

// How alike two sounds' loudness over time is (the correlation of their 20 ms envelopes).
double envelopeLikeness(const std::vector<float>& a, double aFrom, const std::vector<float>& b,
                        double bFrom, int rate, double seconds) {
    // Lossy coding changes the single samples, so the waveforms are not compared directly. A
    // stretch of 1.45 s gives 72 whole windows; a remainder shorter than 20 ms is dropped.
    std::vector<double> x, y;
    for (double t = 0; t + 0.02 <= seconds; t += 0.02) {
        x.push_back(rms(a, rate, aFrom + t, aFrom + t + 0.02));
        y.push_back(rms(b, rate, bFrom + t, bFrom + t + 0.02));
    }
    // Taking off the means and dividing by the spread makes the result independent of overall
    // volume.
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        mx += x[i] / static_cast<double>(x.size()), my += y[i] / static_cast<double>(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // A constant loudness, silence included, has no shape to compare and counts as unlike.
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// A scene with a clip player, its caption display and text; frames are recorded as the visit's
// are, with a plain picture: the sound and the captions are what is looked at here.
class VisitCaptureTest : public ::testing::Test {
protected:
    VisitCaptureTest() {
        // The component types are registered before the project is opened and the components are
        // added.
        registerPlatform(TypeRegistry::instance());
        registerVideo(TypeRegistry::instance());
        registerVideoUi(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        fs::create_directories(project.dir() / "clips");
        fs::copy_file(fs::path(test::assetsDir()) / "clips/clip0.mp4",
                      project.dir() / "clips/clip0.mp4");
        // Both cues lie within the 2.0 to 3.5 s that the first test plays, with a gap between
        // them. The second has two lines, to check that the line break survives.
        project.write("clips/clip0.vtt", "WEBVTT\n\n00:02.300 --> 00:02.800\nFirst\n\n"
                                         "00:03.000 --> 00:03.300\nSecond line\nand third\n");
        // Has a clip's name, but its content is no video.
        project.write("clips/broken.mp4", std::string(4096, 'x'));
        World& w = project.open({R"({"objects": []})"});
        w.loadScene(0);
        SceneObject& o = w.activeScene()->createObject("Video");
        player = &o.addComponent<VideoPlayer>();
        caption = &o.addComponent<Text>();
        o.addComponent<CaptionDisplay>();
        picture.editPixels().assign(picture.pixels().size(), 90);
    }

    // Steps n frames and records each; `shown` keeps what the caption text said in each.
    void play(int n) {
        for (int i = 0; i < n; ++i) {
            // The order matters: the step advances the player and the caption, capture() then
            // reads that state, and addFrame() stores it. The recorder says how many samples the
            // coming frame needs, so it is asked before the frame is added.
            project.world->step(Dt);
            VisitFrame frame = capture.capture(*project.world, recorder->samplesForNextFrame());
            // Both lists gain one entry per recorded frame across all calls, so an index is also
            // the frame number in the recording.
            shown.push_back(caption->text);
            clipTimes.push_back(player->time());
            recorder->addFrame(picture, frame);
        }
    }
    void start(const std::string& url, double at) {
        player->setUrl(url);
        player->setTime(at);
        player->Play();
    }
    fs::path finish() {
        // The file is read back only after this call has completed it.
        VisitFiles files = recorder->finish();
        return files.video;
    }

    // Declared first because the recorder's initialiser needs its directory. It is also destroyed
    // last, after the recorder that writes there.
    test::TempProject project;
    // Player and caption point into the project's world and are not owned here.
    VideoPlayer* player = nullptr;
    Text* caption = nullptr;
    Texture picture{32, 32};
    VisitCapture capture;
    std::unique_ptr<VisitRecorder> recorder =
        std::make_unique<VisitRecorder>(project.dir() / "out", 32, 32, Fps, "eng");
    std::vector<std::string> shown;
    std::vector<double> clipTimes;
};

TEST_F(VisitCaptureTest, TheRecordingHasTheClipsSoundWhileItPlaysAndTheCaptionsShown) {
    play(15); // 0.5 s before the clip
    start("clips/clip0.mp4", 2.0);
    play(45); // the clip from 2.0 s to 3.5 s
    player->Pause();
    play(15);
    ASSERT_TRUE(Log::instance().texts(LogLevel::Error).empty())
        << testing::PrintToString(Log::instance().texts(LogLevel::Error));
    Recorded r = readBack(finish());

    EXPECT_EQ(r.kinds, (std::vector<std::string>{"video:h264:und", "audio:aac:eng",
                                                 "subtitle:mov_text:eng"}));
    ASSERT_EQ(r.rate, VisitRecorder::SampleRate);
    // 15 + 45 + 15 frames make 75, or 2.5 s. The tolerance leaves room for the padding of AAC,
    // which codes sound in whole blocks.
    EXPECT_NEAR(static_cast<double>(r.sound.size()) / r.rate, 75.0 / Fps, 0.1);
    // The clip sounds from 0.5 to 2.0 s of the recording. The two silent windows keep 50 ms away
    // from those edges, where lossy coding can spread a little sound.
    EXPECT_LT(rms(r.sound, r.rate, 0, 0.45), 1e-3) << "silence before the clip";
    EXPECT_LT(rms(r.sound, r.rate, 2.05, 2.5), 1e-3) << "silence once it is paused";
    double playing = rms(r.sound, r.rate, 0.5, 2.0);
    EXPECT_GT(playing, 0.01);
    // The clip's own sound from the time its first frame showed, in the frames it played in.
    Recorded clip = readBack(project.dir() / "clips/clip0.mp4", "eng");
    ASSERT_EQ(clip.rate, r.rate);
    EXPECT_NEAR(playing, rms(clip.sound, clip.rate, 2.0, 3.5), playing * 0.2);
    // Frame 15 is the first one with the clip playing. The player's actual time there is used as
    // the offset below, since it may be up to a frame and a half from 2.0.
    ASSERT_NEAR(clipTimes[15], 2.0, 1.5 / Fps);
    EXPECT_GT(envelopeLikeness(r.sound, 0.5, clip.sound, clipTimes[15], r.rate, 1.45), 0.95);
    // A control for the check above: a shift of 2 / 30 s must lower the likeness visibly, or a
    // high value would say little about timing.
    EXPECT_LT(envelopeLikeness(r.sound, 0.5, clip.sound, clipTimes[15] + 2.0 / Fps, r.rate, 1.45),
              0.9)
        << "two frames off is told apart";

    // The cues are the captions as they were shown, frame for frame.
    std::vector<Recorded::Cue> expected;
    // Runs of frames with the same text are merged into one cue. Text shown on frames 24 to 38,
    // for example, gives a cue from 24 / 30 = 0.8 s to 39 / 30 = 1.3 s.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].empty())
            continue;
        if (i == 0 || shown[i - 1] != shown[i])
            expected.push_back({static_cast<double>(i) / Fps, 0, shown[i]});
        // back() is valid here: the first frame with text has either no frame or an empty one
        // before it, so it has just added a cue.
        expected.back().end = static_cast<double>(i + 1) / Fps;
    }
    ASSERT_EQ(expected.size(), 2u) << "the test shows both cues";
    EXPECT_EQ(expected[1].text, "Second line\nand third");
    ASSERT_EQ(r.cues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.cues[i].text, expected[i].text);
        EXPECT_NEAR(r.cues[i].start, expected[i].start, 1.0 / Fps) << expected[i].text;
        EXPECT_NEAR(r.cues[i].end, expected[i].end, 1.0 / Fps) << expected[i].text;
    }
}

TEST_F(VisitCaptureTest, AFrenchVisitorIsRecordedHearingTheFrenchNarration) {
    // The settings are changed on a copy, which takes effect when it is handed back to the world.
    // This comes before the clip starts, so the player opens it with French chosen.
    Project p = project.world->project();
    p.settings.language = "fr";
    project.world->setProject(p);
    // Replaces the fixture's recorder, which was made for English, before any frame has been
    // added.
    recorder =
        std::make_unique<VisitRecorder>(project.dir() / "fr", 32, 32, Fps, soundLanguageTag("fr"));
    start("clips/clip0.mp4", 2.0);
    play(45);
    ASSERT_EQ(player->audioLanguage(), "fra");
    Recorded r = readBack(finish());
    // The streams come in the order video, audio, subtitle, so index 1 is the sound.
    EXPECT_EQ(r.kinds[1], "audio:aac:fra");
    Recorded french = readBack(project.dir() / "clips/clip0.mp4", "fra");
    Recorded english = readBack(project.dir() / "clips/clip0.mp4", "eng");
    // The clip starts with the first recorded frame, so the recording is compared from 0.
    EXPECT_GT(envelopeLikeness(r.sound, 0, french.sound, clipTimes[0], r.rate, 1.45), 0.95);
    // Shows that the two narrations differ enough for the match with the French one to mean
    // something.
    EXPECT_LT(envelopeLikeness(r.sound, 0, english.sound, clipTimes[0], r.rate, 1.45), 0.8);
}

TEST_F(VisitCaptureTest, AClipWhoseSoundCannotBeReadIsSilenceAndTheRecordingFinishes) {
    // A clip that cannot be prepared plays nothing; one removed after the player opened it
    // plays on, but its sound cannot be read for the recording: an error, once, naming it.
    start("clips/broken.mp4", 0);
    play(5);
    EXPECT_FALSE(player->isPlaying());
    start("clips/clip0.mp4", 2.0);
    // Removed before the first frame is captured, so the recording has not yet read any of the
    // clip's sound.
    fs::remove(project.dir() / "clips/clip0.mp4");
    play(20);
    EXPECT_TRUE(player->isPlaying());
    std::vector<std::string> errors = Log::instance().texts(LogLevel::Error);
    // One error for each clip: the second is captured over 20 frames but reported once.
    ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);
    EXPECT_TRUE(errors[0].starts_with("VideoPlayer.Prepare(): clips/broken.mp4: ")) << errors[0];
    EXPECT_TRUE(errors[1].starts_with("Recording the visit: clips/clip0.mp4: cannot read the "
                                      "clip's sound ("))
        << errors[1];
    EXPECT_TRUE(errors[1].ends_with("); the recording is silent while it plays")) << errors[1];

    Recorded r = readBack(finish());
    // The audio and subtitle streams are there even when no sound could be read.
    EXPECT_EQ(r.kinds.size(), 3u);
    // 5 + 20 frames, the whole length of the recording.
    EXPECT_LT(rms(r.sound, r.rate, 0, 25.0 / Fps), 1e-3);
    // Twenty frames from 2.0 s reach about 2.67 s, past the first cue's start at 2.3 s.
    EXPECT_FALSE(r.cues.empty()) << "the captions still shown are still recorded";
}

} // namespace
} // namespace refit::host
