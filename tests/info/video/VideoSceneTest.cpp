/*
 * Loads scenes from JSON text and checks that the video components described there come up wired
 * and working. Types, fields, object references and signal targets are given by name, so the types
 * are registered before a scene is parsed. The clips have ten frames a second, so the frame number
 * read back from a texture tells the playback time.
 */
#include "info/video/RegisterInfoVideo.h"
#include "info/video/VideoManager.h"
#include "platform/scene/SceneFile.h"
#include "video/PlayerFixture.h"

#include <gtest/gtest.h>

namespace refit::test {
namespace {

// The players as a scene author writes them: fields, references and signal wiring by name.
class VideoSceneTest : public WorldTest {
protected:
    VideoSceneTest() { registerInfoVideo(TypeRegistry::instance()); }

    Scene& load(const std::string& text) {
        return world->addScene(SceneFile::parse(*world, text, "scenes/video.json"),
                               LoadMode::Additive);
    }
};

TEST_F(VideoSceneTest, APlayerOnAwakeDrawsIntoItsRawImageAndSignalsWhenPrepared) {
    Scene& s = load(R"({"objects": [
        {"name": "Screen", "components": [{"type": "RawImage"}]},
        {"name": "Done", "active": false},
        {"name": "Video", "components": [{"type": "VideoPlayer", "url": "clips/clip2.mp4",
            "playOnAwake": true, "isLooping": true, "time": 60, "targetRawImage": "Screen",
            "prepareCompleted": [{"target": "Done", "op": "SetActive", "arg": true}]}]}
    ]})");
    auto* player = s.find("Video")->getComponent<VideoPlayer>();
    auto* screen = s.find("Screen")->getComponent<RawImage>();
    ASSERT_TRUE(player && screen);
    // playOnAwake has taken effect by the time loading returns, before the first step, and the
    // time of 60 s gives frame 600.
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(screen->texture, player->texture());
    ClipCode code = readClipCode(*screen->texture);
    EXPECT_EQ(code.clip, 2);
    EXPECT_EQ(code.frame, 600);

    // Playing and signalling are separate: Done is still inactive right after loading, and the
    // prepareCompleted wiring activates it within the next four steps. Those steps also move the
    // clip on by 0.5 s, to frame 605.
    EXPECT_FALSE(s.find("Done")->activeSelf());
    stepFrames(4, Dt);
    EXPECT_TRUE(s.find("Done")->activeSelf());
    EXPECT_EQ(readClipCode(*screen->texture).frame, 605);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(VideoSceneTest, ASegmentPlayerWiredInTheScenePlaysItsSegment) {
    Scene& s = load(R"({"objects": [
        {"name": "Screen", "components": [{"type": "RawImage"}]},
        {"name": "Video", "components": [
            {"type": "VideoPlayer", "url": "clips/clip1.mp4", "targetRawImage": "Screen"},
            {"type": "VideoManager", "rawTextureSceneObject": "Screen"}]}
    ]})");
    step(Dt);
    EXPECT_FALSE(s.find("Screen")->activeSelf());
    auto* manager = s.find("Video")->getComponent<VideoManager>();
    const TypeInfo& type = TypeRegistry::instance().get<VideoManager>();
    Value args[2] = {Value(20.0f), Value(21.0f)};
    ResolveContext context = world->resolveContext(&s);
    // PlayAt can also be called without arguments, so the operation is looked up by its argument
    // values as well as its name.
    type.findOperation("PlayAt", args)->invoke(*manager, args, &context);
    auto* player = s.find("Video")->getComponent<VideoPlayer>();
    EXPECT_TRUE(s.find("Screen")->activeSelf());
    EXPECT_EQ(readClipCode(*player->texture()).frame, 200);
    // The segment lasts 21 - 20 = 1 s, which is eight steps and ten frames.
    stepFrames(8, Dt);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(readClipCode(*player->texture()).frame, 210);
}

} // namespace
} // namespace refit::test
