/*
 * Checks how VideoController takes a clip from request to playback. Prepare() hands the location
 * to the player on the same object, and the controller then waits for the completion signal, which
 * comes with the next step. Then it puts the picture on the screen and starts playback at
 * startTime, unless playOnPrepared is off. A clip that is already held skips the wait.
 */
#include "platform/videoui/VideoController.h"

#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

class VideoControllerTest : public test::WorldTest {
protected:
    VideoControllerTest() {
        registerVideo(TypeRegistry::instance());
        registerVideoUi(TypeRegistry::instance());
        auto& o = createObject("Video");
        player = &o.addComponent<VideoPlayer>();
        // The controller is given no player here; it uses the one on its own object.
        controller = &o.addComponent<VideoController>();
        screen = &createObject("Screen").addComponent<RawImage>();
        controller->screen = Ref<RawImage>(screen);
    }
    VideoPlayer* player = nullptr;
    VideoController* controller = nullptr;
    RawImage* screen = nullptr;
};

// The clip is open as soon as Prepare() returns, but playback and picture wait for the step.
TEST_F(VideoControllerTest, NewClipPlaysFromTheStartTimeOncePrepared) {
    controller->startTime = 20;
    controller->Prepare("clips/clip0.mp4");
    ASSERT_TRUE(player->isPrepared()) << testing::PrintToString(logTexts());
    EXPECT_TRUE(controller->waitingForPreparation());
    EXPECT_FALSE(player->isPlaying()) << "playback waits for the preparation to complete";
    EXPECT_EQ(screen->texture, nullptr);
    step();
    EXPECT_FALSE(controller->waitingForPreparation());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(screen->texture, player->texture());
    EXPECT_NEAR(player->time(), 20, 0.05);
}

// No step follows the second request, so the seek to 90 s must happen inside the call.
TEST_F(VideoControllerTest, HeldClipPlaysAtOnceFromTheNewStartTime) {
    controller->Prepare("clips/clip1.mp4");
    step();
    stepFrames(10);
    controller->startTime = 90;
    controller->Prepare("clips/clip1.mp4");
    EXPECT_FALSE(controller->waitingForPreparation()) << "not loaded again";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->time(), 90, 0.05);
}

// The second request comes while the first still waits. It must replace the start time, so 30 wins
// over 5.
TEST_F(VideoControllerTest, StartTimeSetWhileLoadingIsTheOneThatPlays) {
    controller->startTime = 5;
    controller->Prepare("clips/clip2.mp4");
    controller->startTime = 30;
    controller->Prepare("clips/clip2.mp4");
    step();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->time(), 30, 0.05);
}

TEST_F(VideoControllerTest, WithoutPlayOnPreparedTheClipOnlyShows) {
    controller->playOnPrepared = false;
    controller->Prepare("clips/clip0.mp4");
    step();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(screen->texture, player->texture());
}

// A failed clip sends no completion, so waiting for one would block the controller.
TEST_F(VideoControllerTest, MissingClipIsReportedAndWaitsForNothing) {
    controller->Prepare("clips/none.mp4");
    EXPECT_FALSE(controller->waitingForPreparation());
    step();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(logTexts(LogLevel::Error).empty());
    // The location is not held: a later request tries again.
    controller->Prepare("clips/clip0.mp4");
    EXPECT_TRUE(controller->waitingForPreparation());
}

TEST_F(VideoControllerTest, NoPlayerIsANullReference) {
    auto& lonely = createObject("Lonely").addComponent<VideoController>();
    clearLog();
    // guarded() turns the thrown error into a log entry that starts with the error's kind and the
    // name given here.
    guarded("VideoController.Prepare", [&] { lonely.Prepare("clips/clip0.mp4"); });
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(
        logTexts(LogLevel::Error)[0].rfind("NullReferenceError in VideoController.Prepare", 0), 0u);
}

} // namespace
} // namespace refit
