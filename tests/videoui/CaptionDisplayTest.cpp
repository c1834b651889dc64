/*
 * Checks that CaptionDisplay writes the cue for the player's current time into the Text beside it.
 * The fixture makes a temporary project with one clip and its caption files; open() then puts
 * player, text and display on one object, and playAt() starts a clip at a given second. The text
 * follows on the next step, so a test has to step after changing the time or the visibility. The
 * last two tests need no scene: they check the shipped caption files and the rule that leads from
 * a clip to its captions.
 */
#include "platform/videoui/CaptionDisplay.h"

#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "support/TempProject.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace refit {
namespace {

namespace fs = std::filesystem;

class CaptionDisplayTest : public ::testing::Test {
protected:
    CaptionDisplayTest() {
        registerPlatform(TypeRegistry::instance());
        registerVideo(TypeRegistry::instance());
        registerVideoUi(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        fs::create_directories(project.dir() / "clips");
        fs::copy_file(fs::path(test::assetsDir()) / "clips/clip0.mp4",
                      project.dir() / "clips/clip0.mp4");
        // The cues run from 0 to 1 s and from 2 to 3 s; the gap between them lets a test see the
        // text being cleared.
        project.write("clips/clip0.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n\n"
                                         "00:02.000 --> 00:03.000\nAgain\n");
        project.write("clips/fr/clip0.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nBonjour\n");
    }
    // Call it first in a test: the component pointers are null until then. The language is set
    // before the scene is loaded, and the scene file is empty because the objects are added here.
    World& open(const char* language = "en") {
        World& w = project.open({R"({"objects": []})"});
        Project p = w.project();
        p.settings.language = language;
        w.setProject(p);
        w.loadScene(0);
        SceneObject& o = w.activeScene()->createObject("Video");
        player = &o.addComponent<VideoPlayer>();
        text = &o.addComponent<Text>();
        captions = &o.addComponent<CaptionDisplay>();
        return w;
    }
    // Play() prepares the clip, so setTime() seeks in an open one. The single step of a sixtieth
    // of a second lets the display update and moves the clip too little to leave a cue.
    void playAt(const std::string& url, double seconds) {
        player->setUrl(url);
        player->Play();
        player->setTime(seconds);
        project.world->step(1.0f / 60);
    }
    test::TempProject project;
    VideoPlayer* player = nullptr;
    Text* text = nullptr;
    CaptionDisplay* captions = nullptr;
};

TEST_F(CaptionDisplayTest, ShowsTheCueAtThePlayersTimeUnlessHidden) {
    open();
    project.world->step(1.0f / 60);
    EXPECT_EQ(text->text, "") << "no clip yet";
    playAt("clips/clip0.mp4", 0.5);
    ASSERT_TRUE(player->isPrepared()) << testing::PrintToString(Log::instance().texts());
    EXPECT_EQ(text->text, "Hello");
    player->setTime(1.5);
    project.world->step(1.0f / 60);
    EXPECT_EQ(text->text, "") << "between cues";
    // 2.5 s lies inside the second cue, so the empty text that follows comes from hiding and not
    // from a gap.
    player->setTime(2.5);
    captions->ToggleShown();
    project.world->step(1.0f / 60);
    EXPECT_EQ(text->text, "");
    captions->SetShown(true);
    project.world->step(1.0f / 60);
    EXPECT_EQ(text->text, "Again");
    EXPECT_EQ(captions->currentText(), "Again");
    EXPECT_TRUE(Log::instance().texts(LogLevel::Error).empty());
}

TEST_F(CaptionDisplayTest, TheLanguagesCaptionFileIsReadWhenThereIsOne) {
    open("fr");
    playAt("clips/clip0.mp4", 0.5);
    EXPECT_EQ(text->text, "Bonjour");
}

TEST_F(CaptionDisplayTest, AMalformedFileIsReportedOnceAndAMissingOneShowsNothing) {
    // Clip 1 gets a caption file with a broken timing and clip 2 gets none, so the two failures
    // can be told apart.
    fs::copy_file(project.dir() / "clips/clip0.mp4", project.dir() / "clips/clip1.mp4");
    fs::copy_file(project.dir() / "clips/clip0.mp4", project.dir() / "clips/clip2.mp4");
    project.write("clips/clip1.vtt", "WEBVTT\n\n00:00.000 --> later\nHello\n");
    open();
    playAt("clips/clip1.mp4", 0.5);
    // A second frame with the same clip, in which a report made on each update would show up
    // twice.
    project.world->step(1.0f / 60);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(Log::instance().texts(LogLevel::Error),
              (std::vector<std::string>{
                  "CaptionDisplay: clips/clip1.vtt: line 3: expected a cue timing \"00:01.000 "
                  "--> 00:04.000\", found \"00:00.000 --> later\""}));
    playAt("clips/clip2.mp4", 0.5);
    EXPECT_EQ(text->text, "");
    EXPECT_TRUE(captions->track().empty());
    // The log was not cleared, so the count of 1 means that the missing file added no error.
    EXPECT_EQ(Log::instance().texts(LogLevel::Error).size(), 1u);
}

// The clips carry their narration's captions in both languages beside them.
TEST(CaptionDisplay, EveryShippedClipHasCaptionsInEachLanguage) {
    AssetStore store(test::assetsDir());
    int clips = 0;
    for (const auto& entry : fs::directory_iterator(store.root() / "clips")) {
        if (entry.path().extension() != ".mp4")
            continue;
        ++clips;
        std::string caption =
            CaptionDisplay::captionPathFor("clips/" + entry.path().filename().string());
        for (const char* language : {"en", "fr"}) {
            SCOPED_TRACE(caption + " " + language);
            store.setLanguage(language);
            std::string file = store.localized(caption);
            // The English captions lie at the plain path, and French ones in a place of their own:
            // the path changes for "fr" and stays the same for "en".
            EXPECT_EQ(file != caption, std::string(language) == "fr");
            CaptionTrack track;
            ASSERT_NO_THROW(track = CaptionTrack::parseWebVtt(store.readText(caption), file));
            EXPECT_FALSE(track.empty());
        }
    }
    // Without this, a folder with no clips would pass with nothing checked.
    EXPECT_GT(clips, 0);
}

TEST(CaptionDisplay, CaptionFilesAreBesideAssetPathClipsOnly) {
    struct Case {
        const char* url;
        const char* path;
    };
    // The extension is replaced by .vtt, or .vtt is added where there is none. Absolute paths and
    // URLs give an empty path, as does an empty location.
    const Case cases[] = {{"clips/clip0.mp4", "clips/clip0.vtt"},
                          {"clips/fr/intro", "clips/fr/intro.vtt"},
                          {"/media/clip0.mp4", ""},
                          {"file:///media/clip0.mp4", ""},
                          {"https://example.invalid/c.mp4", ""},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CaptionDisplay::captionPathFor(c.url), c.path);
    }
}

} // namespace
} // namespace refit
