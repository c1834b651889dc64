/*
 * Checks the visitor's video panel together with the parts that feed it. A clip requested from the
 * controller starts the player; on the following steps the panel opens and the label, position bar
 * and time text take their state from the player. Input goes the other way: TogglePlay(), the
 * slider and Close() act on the player. watch() brings a test to a running clip, which most of the
 * tests start from.
 */
#include "platform/videoui/VideoPanel.h"

#include "platform/core/Errors.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "platform/videoui/VideoController.h"
#include "platform/videoui/VideoPlayPause.h"
#include "platform/videoui/VideoPositionBar.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace refit {
namespace {

// The exhibit's panel in small: the player and the controller on one object, the panel with its
// play/pause label, position bar and time text on another.
class VideoPanelTest : public test::WorldTest {
protected:
    VideoPanelTest() {
        registerVideo(TypeRegistry::instance());
        registerVideoUi(TypeRegistry::instance());
        auto& video = createObject("Video");
        player = &video.addComponent<VideoPlayer>();
        controller = &video.addComponent<VideoController>();
        // This component sits with the player and merely points to the screen object, so hiding
        // the screen leaves its own object active and able to open it again. It is given no
        // player, and works with the one beside it.
        panel = &video.addComponent<VideoPanel>();
        auto& screen = createObject("Screen");
        panel->panel = Ref<SceneObject>(screen);
        // Button, position bar and time text are children of the screen and are hidden along with
        // it.
        auto& button = createObject("Play Pause", &screen);
        playPause = &button.addComponent<VideoPlayPause>();
        playPause->videoPlayer = Ref<VideoPlayer>(player);
        label = &button.addComponent<Text>();
        playPause->label = Ref<Text>(label);
        auto& position = createObject("Position", &screen);
        slider = &position.addComponent<Slider>();
        bar = &position.addComponent<VideoPositionBar>();
        bar->videoPlayer = Ref<VideoPlayer>(player);
        timeText = &createObject("Time", &screen).addComponent<Text>();
        bar->timeText = Ref<Text>(timeText);
    }
    // Plays clip 0 (180 s) from a second of it, as the information side asks for a piece.
    void watch(float from) {
        // Must be set before Prepare(), which plays a held clip from this time at once.
        controller->startTime = from;
        controller->Prepare("clips/clip0.mp4");
        // The first step completes the preparation and starts the clip; the second lets panel,
        // label and bar catch up. A failed ASSERT here ends this helper, not the test that called
        // it.
        step();
        ASSERT_TRUE(player->isPlaying()) << testing::PrintToString(logTexts());
        step();
    }
    SceneObject& screen() { return *panel->panel; }

    VideoPlayer* player = nullptr;
    VideoController* controller = nullptr;
    VideoPanel* panel = nullptr;
    VideoPlayPause* playPause = nullptr;
    Text* label = nullptr;
    Slider* slider = nullptr;
    VideoPositionBar* bar = nullptr;
    Text* timeText = nullptr;
};

TEST_F(VideoPanelTest, OpensWhenAClipStartsAndBackStopsItAndHidesThePanel) {
    int opened = 0;
    panel->onOpened.addListener([&] { ++opened; });
    step();
    EXPECT_FALSE(screen().activeSelf()) << "hidden until a clip plays";
    watch(30);
    EXPECT_TRUE(panel->isOpen());
    // The panel is already open, so this call must not raise the signal again.
    panel->Open();
    EXPECT_EQ(opened, 1) << "once per opening";
    panel->Close();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0);
    EXPECT_FALSE(panel->isOpen());
    // Several frames, because a panel that reopened on a prepared clip instead of a playing one
    // would do so on a later update.
    stepFrames(3);
    EXPECT_FALSE(panel->isOpen()) << "a stopped clip does not bring the panel back";
    EXPECT_EQ(player->time(), 0);
    // The next piece's clip opens it again, already held, from that piece's second.
    controller->startTime = 60;
    controller->Prepare("clips/clip0.mp4");
    step();
    EXPECT_TRUE(panel->isOpen());
    EXPECT_NEAR(player->time(), 60, 0.1);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty()) << testing::PrintToString(logTexts());
}

// The label names what a press will do, not the present state: "Pause" while playing, "Play" while
// paused or stopped.
TEST_F(VideoPanelTest, PlayPauseTogglesThePlayerAndSaysWhatItWillDo) {
    watch(10);
    EXPECT_EQ(label->text, "Pause");
    playPause->TogglePlay();
    step();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(label->text, "Play");
    double held = player->time();
    stepFrames(10);
    EXPECT_EQ(player->time(), held) << "paused means the clip stands still";
    playPause->TogglePlay();
    stepFrames(2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(player->time(), held);
    EXPECT_EQ(label->text, "Pause");
    // At its end the clip stops; the next press plays it from the beginning.
    player->setTime(player->length() - 0.05);
    // The clip stands 0.05 s before its end, so a few frames carry it over.
    stepFrames(6);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(panel->isOpen()) << "the panel stays for a replay";
    EXPECT_EQ(label->text, "Play");
    playPause->TogglePlay();
    stepFrames(2);
    EXPECT_TRUE(player->isPlaying());
    // Play from the end rewinds first; had it gone on from there, the time would still be about
    // 180.
    EXPECT_LT(player->time(), 1);
}

TEST_F(VideoPanelTest, PositionBarShowsProgressAndSeeksWhenMoved) {
    // Keeps the screen active without a clip, so that the bar can show its empty state. The length
    // is then 0, and the slider must stay at 0 instead of taking the result of a division by it.
    panel->hideOnStart = false;
    step();
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(timeText->text, "0:00 / 0:00") << "no clip yet";
    watch(45);
    playPause->TogglePlay(); // paused, so the figures stand still
    step();
    // 45 s of 180 s is 0.25 of the bar.
    EXPECT_NEAR(slider->value(), 0.25, 0.002);
    EXPECT_EQ(timeText->text, "0:45 / 3:00");
    // A drag sets the bar's value the way the visitor's finger does: through its listeners.
    slider->setValue(0.5f);
    // 0.5 of 180 s is 90 s, and the player is there before any step has run.
    EXPECT_NEAR(player->time(), 90, 0.01);
    step();
    EXPECT_EQ(timeText->text, "1:30 / 3:00");
    bar->seekable = false;
    // Were the bar still seeking, 0.75 would take the clip to 135 s. It stays at 90 s, and the
    // next step writes 0.5 back to the slider.
    slider->setValue(0.75f);
    EXPECT_NEAR(player->time(), 90, 0.01) << "a bar that only shows progress seeks nothing";
    step();
    EXPECT_NEAR(slider->value(), 0.5, 0.002) << "and is put back where the clip is";
}

// A failed clip never starts playing, so the panel must open on the failure as well, or the notice
// inside it would stay out of sight.
TEST_F(VideoPanelTest, AClipThatCannotBeOpenedBringsThePanelWithItsNotice) {
    SceneObject& notice = createObject("Notice", &screen());
    panel->failureNotice = Ref<SceneObject>(notice);
    step();
    EXPECT_FALSE(notice.activeSelf());
    controller->Prepare("clips/none.mp4");
    step();
    EXPECT_TRUE(panel->isOpen()) << "the visitor sees why nothing plays";
    EXPECT_TRUE(notice.activeSelf());
    EXPECT_FALSE(player->isPlaying());
    // Controller and panel add no report of their own to the player's.
    EXPECT_EQ(logTexts(LogLevel::Error).size(), 1u) << "the player's own report";
    // The next clip that plays takes the notice away.
    watch(5);
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_TRUE(panel->isOpen());
}

TEST_F(VideoPanelTest, MissingPartsAreNamedInTheLog) {
    auto& lonely = createObject("Lonely");
    auto& bare = lonely.addComponent<VideoPanel>();
    auto& toggle = lonely.addComponent<VideoPlayPause>();
    clearLog();
    // This panel lacks both player and screen, and the error expected from Close() names the
    // player, so that is what it needs first. Open() does without a player and names the missing
    // screen.
    guarded("VideoPanel.Close", [&] { bare.Close(); });
    guarded("VideoPlayPause.TogglePlay", [&] { toggle.TogglePlay(); });
    guarded("VideoPanel.Open", [&] { bare.Open(); });
    std::vector<std::string> errors = logTexts(LogLevel::Error);
    // An ASSERT, since the lines below index three entries.
    ASSERT_EQ(errors.size(), 3u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("VideoPanel.videoPlayer is empty"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("VideoPlayPause.videoPlayer is empty"), std::string::npos);
    EXPECT_NE(errors[2].find("VideoPanel.panel is empty"), std::string::npos) << errors[2];
}

TEST(VideoPositionBar, ClockTextOfSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Parts of a second are dropped, not rounded: 59.9 gives 0:59. 3725 is 3600 + 2 * 60 + 5, so
    // 1:02:05, where the minutes get two digits because hours stand before them. Negative values
    // and NaN give 0:00; NaN needs its own care, as it compares false with any number.
    const Case cases[] = {{0, "0:00"},
                          {59.9, "0:59"},
                          {61, "1:01"},
                          {180, "3:00"},
                          {3725, "1:02:05"},
                          {-3, "0:00"},
                          {std::numeric_limits<double>::quiet_NaN(), "0:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoPositionBar::clockText(c.seconds), c.text) << c.seconds;
}

} // namespace
} // namespace refit
