#include "platform/video/ffmpeg/AudioOutput.h"

#include "platform/video/ffmpeg/VideoDecoder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace refit::test {
namespace {

using ffmpeg::AudioOutput;
using ffmpeg::VideoDecoder;

// The sound that the player would send to the device follows the picture: after a seek it
// starts at the time sought, not at the keyframe before it, and it grows as the picture
// advances.
TEST(AudioOutput, SoundStartsAtTheSoughtTimeAndFollowsThePicture) {
    VideoDecoder decoder(
        "file:" + (std::filesystem::path(assetsDir()) / "clips/clip0.mp4").string(), "file");
    ASSERT_TRUE(decoder.hasAudio());
    auto audio = AudioOutput::decodeOnly(decoder.audioTrack());
    decoder.setAudioListener([&](const AVPacket& p) { audio->push(p); });

    for (double at : {10.37, 95.0, 2.21}) {
        SCOPED_TRACE(at);
        audio->restartAt(at);
        decoder.seek(at);
        for (int frame = 1; frame <= 20; ++frame) // two seconds of playback
            decoder.advanceTo(at + frame * 0.1);
        EXPECT_NEAR(audio->queuedStart(), at, 0.001);
        // The demuxer reads sound a little ahead of or behind the picture, never far.
        EXPECT_NEAR(audio->queuedSeconds(), 2.0, 0.15);
    }
}

} // namespace
} // namespace refit::test
