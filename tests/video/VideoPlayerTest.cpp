/*
 * Drives one VideoPlayer through the fixture and compares its clock, its frame number and the
 * picture on the screen with each other. shown() reads a clip number and a frame number back from
 * the picture, so a wrong picture cannot hide behind a right counter. Playback advances through
 * step() and stepFrames(); Dt is an eighth of a second, so 8 steps make one second. The clips run
 * at 10 frames a second for 180 s: time t falls on frame floor(t * 10), with 1799 as the last.
 * Failures are checked by their log texts, so rewording a message breaks these tests.
 */
#include "platform/video/VideoPlayer.h"

#include "platform/scene/Reflection.h"
#include "platform/video/RegisterVideo.h"
#include "video/PlayerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace refit::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Prepare() does its work inside the call: size, length and first picture are there when it
// returns. The completion signal is held back until the next step, so a listener does not run in
// the middle of the caller's code.
TEST_F(VideoPlayerTest, PrepareDecodesTheFirstFrameAndSignalsAtTheNextFrame) {
    int completed = 0;
    // Added before Prepare(), or a signal fired inside the call would go uncounted.
    player->prepareCompleted.addListener([&] { ++completed; });
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->length(), 0);

    player->Prepare();

    EXPECT_TRUE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->length(), 180.0);
    EXPECT_DOUBLE_EQ(player->frameRate(), 10.0);
    EXPECT_EQ(player->width(), 640);
    EXPECT_EQ(player->height(), 360);
    EXPECT_EQ(player->frameIndex(), 0);
    EXPECT_EQ(screen->texture, player->texture());
    ClipCode code = shown();
    EXPECT_TRUE(code.valid);
    EXPECT_EQ(code.clip, 0);
    EXPECT_EQ(code.frame, 0);
    EXPECT_EQ(completed, 0) << "fired inside Prepare()";

    step(Dt);
    EXPECT_EQ(completed, 1);
    player->Prepare(); // already prepared: nothing new
    // Three more frames give a wrongly repeated signal time to arrive before the count is read
    // again.
    stepFrames(3, Dt);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(player->time(), 0) << "preparing does not play";
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

// The time asked for is kept as it is within 0 to 180 s, while the picture is the one that starts
// at or before it.
TEST_F(VideoPlayerTest, SettingTheTimeShowsTheFrameAtOrBeforeIt) {
    struct Case {
        double time;
        int frame;
        double clamped;
    };
    // For 10.0999 the frame is 100, which runs from 10.0 to 10.1, and time() still says 10.0999.
    // At 10.1 frame 101 begins, so rounding down by a hair would show here. 500.0 is cut to 180.0,
    // where no frame starts, so the last one, 1799, stays up.
    const Case cases[] = {
        {10.0, 100, 10.0}, {10.05, 100, 10.05},    {10.0999, 100, 10.0999}, {10.1, 101, 10.1},
        {0.0, 0, 0.0},     {0.04, 0, 0.04},        {59.95, 599, 59.95},     {123.45, 1234, 123.45},
        {3.2, 32, 3.2},    {179.95, 1799, 179.95}, {180.0, 1799, 180.0},    {500.0, 1799, 180.0},
        {-3.0, 0, 0.0},    {90.0, 900, 90.0},
    };
    player->Prepare();
    // The table runs twice on one player, since a seek during playback has to give the same result
    // as one while paused. The cases jump back and forth, so a seek cannot rely on the decoder
    // moving forward.
    for (bool playing : {false, true}) {
        if (playing) {
            player->Play();
            stepFrames(4, Dt);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (playing ? "playing" : "paused") << ", time " << c.time);
            // The seeks to 180.0 and 500.0 land on the end. Play() from there rewinds to 0, which
            // does no harm because setTime() follows at once.
            if (playing && !player->isPlaying())
                player->Play(); // the end of the clip stopped it
            // No step comes between the seek and the checks, so the new picture must be up when
            // setTime() returns, and a playing clip has not yet moved on.
            player->setTime(c.time);
            EXPECT_DOUBLE_EQ(player->time(), c.clamped);
            EXPECT_EQ(player->frameIndex(), c.frame);
            EXPECT_EQ(shown().frame, c.frame);
            // frameTime() is the start of the frame shown, not the time sought: for 3.2 both are
            // 3.2, for 0.04 it is 0.0.
            EXPECT_NEAR(player->frameTime(), c.frame / 10.0, 1e-9);
        }
    }
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

// A time set on an unprepared player is kept and applied by Prepare(), so the first picture is
// frame 420 and not frame 0.
TEST_F(VideoPlayerTest, TimeSetBeforePreparationIsShownByPrepare) {
    player->setTime(42.0);
    player->Prepare();
    EXPECT_EQ(shown().frame, 420);
    EXPECT_DOUBLE_EQ(player->time(), 42.0);
}

// Were the clock scaled, scale 0 would leave the clip at 20 s and scale 4 would take it to 28 s;
// it must reach 22 s in each round.
TEST_F(VideoPlayerTest, PlaybackFollowsRealTimeWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.0f, 4.0f}) {
        SCOPED_TRACE(scale);
        world->setTimeScale(scale);
        // Ends the round before; in the first round it meets a player that has no clip prepared
        // yet, and the time set next must survive until Play() prepares it.
        player->Stop();
        player->setTime(20.0);
        player->Play();
        EXPECT_TRUE(player->isPlaying());
        stepFrames(16, Dt); // 2 s of real time
        // An eighth of a second is exact in binary, so 16 steps add up to 2 s without rounding
        // error.
        EXPECT_DOUBLE_EQ(player->time(), 22.0);
        EXPECT_EQ(player->frameIndex(), 220);
        EXPECT_EQ(shown().frame, 220);

        player->Pause();
        // A second of frames after Pause() must change neither the clock nor the picture.
        stepFrames(8, Dt);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->time(), 22.0);
        EXPECT_EQ(shown().frame, 220);
    }
}

// Play() prepares the clip itself and shows frame 0 at time 0. The next step adds 0.125 s, which
// falls on frame 1.
TEST_F(VideoPlayerTest, PlayBeforePreparationPreparesAndStartsWithTheNextFrame) {
    player->Play();
    EXPECT_TRUE(player->isPrepared());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(shown().frame, 0);
    step(Dt);
    EXPECT_DOUBLE_EQ(player->time(), Dt);
    EXPECT_EQ(shown().frame, 1);
}

// Calls Play from inside a frame.
class Starter : public Component {
    REFIT_TYPE(Starter, Component)
public:
    // Must be set before the first step, because onFirstFrame() uses it without a check.
    VideoPlayer* target = nullptr;
    void onFirstFrame() override { target->Play(); }
};
// Binds no fields: the test sets target directly, not by name.
void Starter::bind(TypeBuilder<Starter>&) {}

// The step in which Play() is called does not count towards the clip. Otherwise the clock would
// stand at Dt after a frame that began before playback did.
TEST_F(VideoPlayerTest, PlayInsideAFrameCountsFromTheFollowingFrame) {
    createObject("Starter").addComponent<Starter>().target = player;
    step(Dt); // Play runs in this frame's onFirstFrame
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->time(), 0);
    step(Dt);
    EXPECT_DOUBLE_EQ(player->time(), Dt);
}

// The end signal comes both when the clip stops and when it loops, hence 1 and then 2.
TEST_F(VideoPlayerTest, TheEndStopsOrLoops) {
    int ends = 0;
    player->loopPointReached.addListener([&] { ++ends; });
    player->Prepare();
    player->setTime(179.5);
    player->Play();
    stepFrames(8, Dt); // one second: past the end
    // 179.5 s plus one second would be 180.5 s; without looping the clock is held at 180.0 and the
    // last picture stays.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 180.0);
    EXPECT_EQ(shown().frame, 1799);
    EXPECT_EQ(ends, 1);

    player->Play(); // again from the start
    // The rewind happens inside Play(), before any step, so the picture changes at once as well.
    EXPECT_EQ(player->time(), 0);
    EXPECT_EQ(shown().frame, 0);
    step(Dt);
    EXPECT_TRUE(player->isPlaying());

    player->isLooping = true;
    player->setTime(179.5);
    // With looping, 180.5 s wraps to 0.5 s, frame 5. The half second beyond the end is carried
    // over; starting again at 0 would lose it.
    stepFrames(8, Dt);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 0.5);
    EXPECT_EQ(shown().frame, 5);
    EXPECT_EQ(ends, 2);
}

// Stop() rewinds but keeps the clip prepared. Switching the object off keeps the place instead: 8
// steps reach 1.0 s, and the 8 steps while it is inactive add nothing.
TEST_F(VideoPlayerTest, StopRewindsAndDisablingPauses) {
    player->Play();
    stepFrames(8, Dt);
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(player->time(), 0);
    EXPECT_EQ(shown().frame, 0);

    player->Play();
    stepFrames(8, Dt);
    player->sceneObject().setActive(false);
    EXPECT_FALSE(player->isPlaying());
    stepFrames(8, Dt);
    EXPECT_DOUBLE_EQ(player->time(), 1.0);
}

// A new location drops the old clip at once, which frameIndex() shows as -1. The 30 s set for the
// old clip is not carried over: clip 2 starts at frame 0.
TEST_F(VideoPlayerTest, ChangingTheUrlReleasesTheClip) {
    player->Prepare();
    player->setTime(30);
    player->setUrl("clips/clip2.mp4");
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frameIndex(), -1);
    player->Prepare();
    EXPECT_EQ(shown().clip, 2);
    EXPECT_EQ(shown().frame, 0);
}

// Works the player through its type's fields and operations by name, with text for the location
// and an object's name for the screen.
TEST_F(VideoPlayerTest, SceneDataReachesThePlayerByName) {
    const TypeInfo& type = TypeRegistry::instance().get<VideoPlayer>();
    ResolveContext context = world->resolveContext(&scene());
    type.findField("url")->set(*player, Value(std::string("clips/clip1.mp4")), &context);
    type.findField("targetRawImage")->set(*player, Value(std::string("Screen")), &context);
    // C++ has no arrays of length zero, so one element is declared and the spans take none of it.
    Value noArgs[1];
    type.findOperation("Prepare", std::span<const Value>(noArgs, 0))
        ->invoke(*player, std::span<const Value>(noArgs, 0), &context);
    // Set after Prepare, so this seeks at once: 12.5 s is frame 125. The value goes in as a float,
    // and 12.5 has an exact float form.
    type.findField("time")->set(*player, Value(12.5f), &context);
    EXPECT_EQ(*type.findField("isPrepared")->get(*player).get<bool>(), true);
    EXPECT_EQ(*type.findField("frameIndex")->get(*player).get<int>(), 125);
    EXPECT_EQ(type.findField("length")->get(*player).asFloat(), 180.0f);
    EXPECT_EQ(shown().clip, 1);
    EXPECT_EQ(shown().frame, 125);
}

// Clip 1 is used because the fixture's player starts with clip 0; seeing 1 proves that the
// location took effect.
TEST_F(VideoPlayerTest, LocationsAreAssetPathsFilePathsAndFileUrls) {
    std::string file = (fs::path(assetsDir()) / "clips" / "clip1.mp4").string();
    std::string spaced = scratchFile("clip one.mp4", clipBytes("clip1.mp4")).string();
    std::string spacedUrl = "file://" + spaced;
    // In a URL a space is written %20, and the player has to turn it back to find the file on
    // disk.
    spacedUrl.replace(spacedUrl.find(' '), 1, "%20");
    for (const std::string& url : {std::string("clips/clip1.mp4"), file, "file:" + file,
                                   "file://" + file, "file://localhost" + file, spacedUrl}) {
        SCOPED_TRACE(url);
        player->setUrl(url);
        player->Prepare();
        EXPECT_TRUE(player->isPrepared());
        EXPECT_EQ(shown().clip, 1);
    }
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

// Each bad location must give exactly one error, start nothing and leave the player fit for the
// next.
TEST_F(VideoPlayerTest, BadClipsAreLoggedErrorsNamingTheClip) {
    std::string garbage = scratchFile("garbage.mp4", std::string(4096, '\x5a')).string();
    std::string empty = scratchFile("empty.mp4", "").string();
    std::string text = scratchFile("text.mp4", "not a clip at all\n").string();
    struct Case {
        std::string url;
        std::string error;
    };
    // The location is repeated as it was given, so an empty one leaves nothing between the two
    // colons. "clips" exists but is a folder, and counts as no such file.
    const std::vector<Case> cases = {
        {"", "VideoPlayer.Prepare(): : no clip location (url is empty)"},
        {"clips/missing.mp4", "VideoPlayer.Prepare(): clips/missing.mp4: no such file"},
        {"clips", "VideoPlayer.Prepare(): clips: no such file"},
        {"http://example.com/clip.mp4",
         "VideoPlayer.Prepare(): http://example.com/clip.mp4: protocol \"http\" is not allowed "
         "(allowedProtocols is \"file\")"},
        {"rtsp://10.0.0.1/live", "VideoPlayer.Prepare(): rtsp://10.0.0.1/live: protocol \"rtsp\" "
                                 "is not allowed (allowedProtocols is \"file\")"},
        {"concat:a.mp4|b.mp4", "VideoPlayer.Prepare(): concat:a.mp4|b.mp4: protocol \"concat\" "
                               "is not allowed (allowedProtocols is \"file\")"},
        {"file://server/share/clip.mp4", "VideoPlayer.Prepare(): file://server/share/clip.mp4: a "
                                         "file: URL must name a file of this machine"},
        {garbage, "VideoPlayer.Prepare(): " + garbage +
                      ": cannot open the clip: Invalid data found when processing input"},
        {empty, "VideoPlayer.Prepare(): " + empty +
                    ": cannot open the clip: Invalid data found when processing input"},
        {text, "VideoPlayer.Prepare(): " + text +
                   ": cannot open the clip: Invalid data found when processing input"},
        {"clips/tests/sound-only.m4a",
         "VideoPlayer.Prepare(): clips/tests/sound-only.m4a: the clip has no video stream"},
    };
    int errors = 0;
    player->errorReceived.addListener([&] { ++errors; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        clearLog();
        player->setUrl(c.url);
        // Play() is called, yet the texts name Prepare(), because that is the step that fails.
        player->Play();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->length(), 0);
        EXPECT_EQ(logTexts(LogLevel::Error), std::vector<std::string>{c.error});
        // Gives the failure signal a frame to arrive in; the count is compared with the number of
        // cases after the loop.
        step(Dt);
    }
    EXPECT_EQ(errors, static_cast<int>(cases.size()));

    // The exhibit goes on: the same player takes a good clip afterwards.
    player->setUrl("clips/clip2.mp4");
    player->Play();
    step(Dt);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(shown().clip, 2);
}

// A scene file names clips; it must not reach files elsewhere on the machine, and a refused
// location is never tried against the working directory.
TEST_F(VideoPlayerTest, ClipsOutsideTheAssetsAndMediaFoldersAreRefused) {
    // The process id in the name keeps test runs at the same time from sharing the folder.
    fs::path outside = fs::temp_directory_path() / ("refit-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    fs::copy_file(fs::path(assetsDir()) / "clips/clip1.mp4", outside / "clip.mp4",
                  fs::copy_options::overwrite_existing);
    fs::create_directories(scratchDir());
    fs::path link = scratchDir() / "leak";
    // A link left by an earlier run would make the next call fail; remove() takes away the link
    // itself, not what it points to.
    fs::remove(link);
    // The link lies in a folder whose clips may be played, but its target does not. The player
    // must therefore judge where a path really leads, not how it is spelled.
    fs::create_directory_symlink(outside, link);
    const std::string refused = ": outside the allowed folders (the assets folder and the "
                                "project's settings.video.mediaFolders)";
    for (const std::string& url :
         {(outside / "clip.mp4").string(), "file://" + (outside / "clip.mp4").string(),
          (link / "clip.mp4").string(), std::string("../assets/clips/clip1.mp4"),
          std::string("clips/../../assets/clips/clip1.mp4"), std::string("/etc/hostname"),
          std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        clearLog();
        player->setUrl(url);
        player->Prepare();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_EQ(logTexts(LogLevel::Error),
                  std::vector<std::string>{"VideoPlayer.Prepare(): " + url + refused});
    }
    // The loop uses EXPECT and not ASSERT, so a failed case still comes through to this cleanup.
    fs::remove(link);
    fs::remove_all(outside);
}

TEST_F(VideoPlayerTest, AnAllowedProtocolIsHandedToTheDemuxer) {
    // Allowed, the URL reaches FFmpeg; nothing listens on port 9, so it fails there.
    player->allowedProtocols = "file,tcp";
    player->setUrl("tcp://127.0.0.1:9");
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Compares the start of the text alone, since what follows depends on how the connection
    // fails.
    EXPECT_THAT(errors[0],
                HasSubstr("VideoPlayer.Prepare(): tcp://127.0.0.1:9: cannot open the clip"));
}

TEST_F(VideoPlayerTest, ATruncatedClipPlaysWhatItHas) {
    std::string bytes = clipBytes("clip0.mp4");
    // The index sits near the front of the file, so the first third still opens and still gives
    // the full length. Pictures at 20 s survive the cut, those at 150 s do not.
    std::string cut = scratchFile("cut.mp4", bytes.substr(0, bytes.size() / 3)).string();
    player->setUrl(cut);
    player->Prepare();
    ASSERT_TRUE(player->isPrepared());
    EXPECT_DOUBLE_EQ(player->length(), 180.0); // the index still says so
    player->setTime(20.0);
    EXPECT_EQ(shown().frame, 200);
    // Past the data the player holds the last frame it could decode, says why once, and goes on.
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
    player->setTime(150.0);
    EXPECT_LT(shown().frame, 1500);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The end of the pictures is matched as any number, as it depends on where the cut falls.
    EXPECT_THAT(errors[0], MatchesRegex("VideoPlayer.time\\(\\): " + cut +
                                        ": the clip's pictures end at [0-9.]+ s of its 180.00 s: "
                                        "the file is truncated or damaged"));
    // Two seconds of playing beyond the data must not spoil the player: a seek back to 10 s
    // decodes again.
    player->Play();
    stepFrames(16, Dt);
    player->setTime(10.0);
    EXPECT_EQ(shown().frame, 100);
}

TEST_F(VideoPlayerTest, AScrambledClipNeverCrashesAndErrorsNameIt) {
    std::string bytes = clipBytes("clip0.mp4");
    std::uint32_t state = 7;
    // Keep the index at the front; damage most of the coded pictures and sound.
    for (std::size_t i = bytes.size() / 10; i < bytes.size(); i += 3) {
        // A fixed start value gives the same damage on each run, so a failure can be repeated. The
        // product wraps at 32 bits as intended, and the top byte is taken because the low bits of
        // such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    std::string scrambled = scratchFile("scrambled.mp4", bytes).string();
    player->setUrl(scrambled);
    player->Play();
    for (double t : {0.0, 30.0, 90.0, 5.0, 179.0})
        player->setTime(t);
    // Forty steps are 5 s, enough to go from 179 s past the end at 180 s. The test does not ask
    // whether the clip still opens, just that errors name it.
    stepFrames(40, Dt);
    for (const std::string& error : logTexts(LogLevel::Error))
        EXPECT_THAT(error, HasSubstr(scrambled));
}

TEST_F(VideoPlayerTest, WithoutAnAudioDeviceItSaysSoOnce) {
    const std::string silent = "VideoPlayer: no audio output device; clips play without sound";
    player->Prepare();
    // The machine decides whether there is sound, so the message itself is the test for a missing
    // device.
    if (!Log::instance().contains(silent))
        GTEST_SKIP() << "this machine has sound";
    auto& second = createObject("Second").addComponent<VideoPlayer>();
    second.setUrl("clips/clip1.mp4");
    second.Play();
    player->Play();
    stepFrames(4, Dt);
    // No level is given, so the log as a whole must hold this one line, although two players have
    // run.
    EXPECT_THAT(logTexts(), ElementsAre(silent));
}

} // namespace
} // namespace refit::test

namespace refit::test {
namespace {

// The shipped clips carry their narration in English and French: the sound played is the
// assets' language's, and the first one for a language the clip lacks.
TEST_F(VideoPlayerTest, TheSoundIsTheAssetsLanguages) {
    struct Case {
        const char* language;
        const char* sound;
    };
    for (const Case& c : {Case{"en", "eng"}, Case{"fr", "fra"}, Case{"de", "eng"}}) {
        SCOPED_TRACE(c.language);
        // The project is copied, changed and handed back, so the language takes effect through
        // setProject().
        Project project = world->project();
        project.settings.language = c.language;
        world->setProject(project);
        // Going through an empty location releases the clip, so Prepare() opens it anew and picks
        // the sound for the new language.
        player->setUrl({});
        player->setUrl("clips/clip0.mp4");
        player->Prepare();
        ASSERT_TRUE(player->isPrepared()) << testing::PrintToString(logTexts());
        EXPECT_EQ(player->audioLanguage(), c.sound);
    }
}

} // namespace
} // namespace refit::test
