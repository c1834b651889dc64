/*
 * Checks a component that plays a stretch of a clip on a real video player and pauses it once the
 * length of the stretch has passed. PlayAt shows the picture, plays from the start time and leaves
 * a timed pause pending; the tests then hide, play again, deactivate or destroy while that pause
 * is outstanding and pin down what becomes of it. Time moves in steps of Dt, eight to the second,
 * and the clip has ten frames a second, so 10 s is frame 100.
 */
#include "info/video/VideoManager.h"

#include "info/video/RegisterInfoVideo.h"
#include "video/PlayerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace refit::test {
namespace {

using ::testing::HasSubstr;

// The segment player on the object of a real video player showing clip 0 on "Screen".
class VideoManagerTest : public VideoPlayerTest {
protected:
    // The segment bounds are static and outlive a test, so they are cleared here and again in the
    // destructor; a value left behind would change what PlayAt without arguments does in the next
    // test.
    VideoManagerTest() {
        registerInfoVideo(TypeRegistry::instance());
        VideoManager::startTime = 0;
        VideoManager::endTime = 0;
        manager = &player->sceneObject().addComponent<VideoManager>();
        manager->rawTextureSceneObject = screen->sceneObject();
        step(Dt); // the first frame
    }
    ~VideoManagerTest() override {
        VideoManager::startTime = 0;
        VideoManager::endTime = 0;
    }

    bool screenShown() const { return screen->sceneObject().activeSelf(); }

    VideoManager* manager = nullptr;
};

TEST_F(VideoManagerTest, FirstFramePreparesWithoutPlayingAndHidesThePicture) {
    EXPECT_TRUE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(screenShown());
    EXPECT_EQ(shown().frame, 0);
    // One second passes and the time stays 0, so preparing has not started playback.
    stepFrames(8, Dt);
    EXPECT_EQ(player->time(), 0);
}

TEST_F(VideoManagerTest, PlayAtShowsPlaysFromTheStartAndPausesAfterTheLengthInRealTime) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        // At scale 0 the world's scaled time stands still, yet the pause must still come after 15
        // s: both playback and the wait run on unscaled time.
        world->setTimeScale(scale);
        // The first pass leaves the picture shown, so it is hidden again to make PlayAt show it.
        manager->Hide();
        manager->PlayAt(10, 25);
        EXPECT_TRUE(screenShown());
        EXPECT_TRUE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->time(), 10.0);
        EXPECT_EQ(shown().frame, 100);
        EXPECT_EQ(screen->texture, player->texture());

        stepFrames(119, Dt); // 14.875 s
        EXPECT_TRUE(player->isPlaying());
        // The time is 10 + 14.875 = 24.875 s, which still lies within frame 248.
        EXPECT_EQ(shown().frame, 248);
        step(Dt); // 15 s
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->time(), 25.0);
        EXPECT_EQ(shown().frame, 250);
        stepFrames(8, Dt);
        EXPECT_EQ(shown().frame, 250);
        EXPECT_TRUE(screenShown()) << "the picture stays after the segment";
    }
}

TEST_F(VideoManagerTest, AnEmptyOrBackwardSegmentPausesOnTheNextFrame) {
    struct Case {
        float start, end;
    };
    // The lengths are 0 and -5 s. Both waits are over at the first chance, one step after the
    // start, so the times read 5.125 and 8.125.
    for (Case c : {Case{5, 5}, Case{8, 3}}) {
        SCOPED_TRACE(c.start);
        manager->PlayAt(c.start, c.end);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(shown().frame, static_cast<int>(c.start * 10));
        step(Dt);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->time(), c.start + Dt);
    }
}

TEST_F(VideoManagerTest, PlayAtWithoutArgumentsUsesTheClassWideSegment) {
    // Both bounds are 0 here, which makes an empty segment that pauses one step later.
    manager->PlayAt();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->time(), 0);
    step(Dt);
    EXPECT_FALSE(player->isPlaying());

    // Shared by every instance, and reachable as fields by name.
    const TypeInfo& type = TypeRegistry::instance().get<VideoManager>();
    type.findField("startTime")->set(*manager, Value(30.0f), nullptr);
    type.findField("endTime")->set(*manager, Value(32.0f), nullptr);
    EXPECT_EQ(VideoManager::startTime, 30.0f);
    auto& other = createObject("Other").addComponent<VideoManager>();
    EXPECT_EQ(type.findField("endTime")->get(other).asFloat(), 32.0f);

    manager->PlayAt();
    EXPECT_EQ(shown().frame, 300);
    // 32 - 30 = 2 s is 16 steps, so the clip still plays after 15 and pauses on the last one.
    stepFrames(15, Dt);
    EXPECT_TRUE(player->isPlaying());
    step(Dt);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 32.0);
}

TEST_F(VideoManagerTest, AnEarlierSegmentsPauseCutsALaterSegmentShort) {
    manager->PlayAt(0, 30);
    advance(10, Dt);
    // A new PlayAt does not cancel the pause of the one before. That pause is due 30 s after its
    // own start and 10 s have gone, so it strikes 20 s into this segment, at 40 + 20 = 60.
    manager->PlayAt(40, 80);
    EXPECT_EQ(shown().frame, 400);
    stepFrames(159, Dt); // 19.875 s into the second segment
    EXPECT_TRUE(player->isPlaying());
    step(Dt);
    EXPECT_FALSE(player->isPlaying()) << "the first segment's routine paused it";
    EXPECT_DOUBLE_EQ(player->time(), 60.0);

    // The second routine is still pending and pauses when its own 40 s are up.
    player->Play();
    // Of the second routine's 40 s, 20 are gone, so 19.875 more leaves it one step away.
    advance(19.875, Dt);
    EXPECT_TRUE(player->isPlaying());
    step(Dt);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 80.0);
}

TEST_F(VideoManagerTest, HideDuringASegmentPausesAtOnceAndTheSegmentStillEnds) {
    manager->PlayAt(10, 25);
    advance(5, Dt);
    manager->Hide();
    EXPECT_FALSE(screenShown());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 15.0);
    // The player stands still for this second, but the pending pause keeps counting: 5 + 1 + 8.875
    // = 14.875 s at the check below.
    stepFrames(8, Dt);
    EXPECT_DOUBLE_EQ(player->time(), 15.0);

    player->Play();     // played again by other means
    advance(8.875, Dt); // 14.875 s after PlayAt
    EXPECT_TRUE(player->isPlaying());
    step(Dt);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoManagerTest, DestroyingTheManagerHidesAndEndsItsPendingPause) {
    manager->PlayAt(10, 25);
    advance(2, Dt);
    world->destroy(*manager);
    // The destruction has taken effect after this step, with the picture hidden and the player
    // paused. The pending pause was due 15 s after PlayAt, so playing on through the next 20 s
    // shows that it went with the manager.
    step(Dt);
    EXPECT_FALSE(screenShown());
    EXPECT_FALSE(player->isPlaying());
    player->Play();
    advance(20, Dt);
    EXPECT_TRUE(player->isPlaying()) << "no pause after the manager is gone";
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(VideoManagerTest, UnloadingTheSceneDuringASegmentIsQuiet) {
    // The player, the picture and the manager go in the same frame, as when the scene changes.
    manager->PlayAt(10, 25);
    advance(2, Dt);
    // The picture goes first, so the manager, which hides it when destroyed, meets an object that
    // is also on its way out.
    world->destroy(screen->sceneObject());
    world->destroy(player->sceneObject());
    step(Dt);
    advance(20, Dt);
    // Comparing with an empty list, instead of testing for emptiness, prints the messages when the
    // check fails.
    EXPECT_EQ(logTexts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(VideoManagerTest, DeactivatingTheObjectEndsThePendingPause) {
    manager->PlayAt(10, 25);
    advance(2, Dt);
    // Off and on again within one frame is enough to drop the pending pause; 2 + 20 s runs well
    // past the 15 s at which it was due.
    player->sceneObject().setActive(false);
    player->sceneObject().setActive(true);
    player->Play();
    advance(20, Dt);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoManagerTest, MissingReferencesStopTheOperationWithAnError) {
    // No video player on the object: the first frame stops before hiding the picture.
    auto& lone = createObject("Lone").addComponent<VideoManager>();
    auto& picture = createObject("Picture");
    lone.rawTextureSceneObject = picture;
    clearLog();
    // The fixture has already run the first frame of its own manager, so the single error comes
    // from lone.
    step(Dt);
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_THAT(logTexts(LogLevel::Error)[0], HasSubstr("VideoManager.onFirstFrame"));
    EXPECT_THAT(logTexts(LogLevel::Error)[0], HasSubstr("NullReference"));
    EXPECT_TRUE(picture.activeSelf());

    // No picture object: PlayAt stops before playing.
    manager->rawTextureSceneObject.reset();
    clearLog();
    guarded("VideoManager.PlayAt", [&] { manager->PlayAt(10, 20); });
    EXPECT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoManagerTest, ABrokenClipIsALoggedErrorAndTheSegmentGoesOn) {
    auto& other = createObject("Broken").addComponent<VideoPlayer>();
    other.setUrl("clips/missing.mp4");
    auto& broken = other.sceneObject().addComponent<VideoManager>();
    broken.rawTextureSceneObject = screen->sceneObject();
    clearLog();
    // The failed preparation logs one error and does not stop the first frame, which still hides
    // the picture.
    step(Dt);
    EXPECT_EQ(logTexts(LogLevel::Error),
              std::vector<std::string>{"VideoPlayer.Prepare(): clips/missing.mp4: no such file"});
    EXPECT_FALSE(screenShown());
    broken.PlayAt(1, 2);
    EXPECT_TRUE(screenShown());
    EXPECT_FALSE(other.isPlaying());
    // Two seconds outlast the one-second segment, so its pause falls due on a player that is not
    // playing. The working manager, which shares the picture, must still play afterwards.
    stepFrames(16, Dt);
    manager->PlayAt(3, 4);
    EXPECT_TRUE(player->isPlaying());
}

} // namespace
} // namespace refit::test
