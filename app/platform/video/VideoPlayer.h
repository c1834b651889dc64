#pragma once
// The engine's video player: a scene component that decodes a clip (FFmpeg, behind this header),
// draws its current frame into a texture that a raw image shows, and plays its sound when the
// machine has an audio output. Playback follows real (unscaled) time: the video system advances
// every playing player by the frame's real delta at the start of each frame (its input phase),
// so that onFrame, routines and the renderer of that frame all see the same picture.
//
// Preparation is synchronous: Prepare() opens the clip, finds its streams and decodes the frame
// at the current time (the first frame unless a time was set before) before it returns; from
// then on isPrepared is true and the texture holds that frame. prepareCompleted fires once per
// successful preparation, at the start of the next frame (never inside the Prepare call), so a
// listener added right after Prepare() still hears it. Play() advances the time from the frame
// after the one in which it was called, by each frame's real delta.
//
// Clip locations (url): a path inside assets/ ("clips/clip0.mp4"), a plain file path, or a
// file: URL. Other protocols are refused unless allowedProtocols lists them. A missing,
// refused or corrupt clip is an error in the log naming the clip ("VideoPlayer.Prepare():
// clips/x.mp4: ..."); the player then stays unprepared and the exhibit goes on.

#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Signal.h"
#include "platform/ui/RawImage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace refit {

namespace ffmpeg {
class VideoDecoder;
class AudioOutput;
} // namespace ffmpeg

class VideoPlayer : public Component {
    REFIT_TYPE(VideoPlayer, Component)

public:
    VideoPlayer();
    ~VideoPlayer() override;

    // ---- Fields (scene data)

    // The clip's location. Changing it releases the clip held so far (isPrepared turns false,
    // and the time goes back to 0 unless no clip was held).
    const std::string& url() const { return url_; }
    void setUrl(const std::string& url);
    // Play (and so prepare) when the component is first enabled.
    bool playOnAwake = false;
    // At the end, start again from 0 instead of stopping.
    bool isLooping = false;
    // Comma-separated FFmpeg protocols the clip may be read through ("file" by default). Adding
    // network protocols ("file,http,https,tcp,tls") is a deliberate choice of the scene's author.
    std::string allowedProtocols = "file";
    // Where the current frame is shown: its texture is set to texture() at preparation.
    Ref<RawImage> targetRawImage;

    // ---- Operations

    // Opens the clip and decodes the frame at time (see the header's paragraph). A failure is
    // logged with the clip's name and leaves the player unprepared. When the url is already
    // prepared it does nothing.
    void Prepare();
    // Starts or resumes playback from time. Before preparation it prepares first (so the first
    // frame shows at once); when preparation fails it logs the error and does not play. At the
    // end of a clip that is not looping it plays again from the start.
    void Play();
    // Holds the current frame and time; the sound stops.
    void Pause();
    // Pauses and goes back to time 0, showing the first frame; the clip stays prepared.
    void Stop();

    // ---- State

    bool isPrepared() const;
    bool isPlaying() const { return playing_; }
    // The clip's length in seconds; 0 before preparation.
    double length() const;
    // The playback position in seconds of the clip.
    double time() const { return time_; }
    // Sets the playback position, clamped to 0..length, while playing or paused: the texture then
    // shows the exact frame at or before that time (the last frame whose presentation time is not
    // after it), decoded from the nearest keyframe before it. Before preparation the time is kept
    // and Prepare() shows that frame.
    void setTime(double seconds);
    // The frame shown: its index from 0 in presentation order and its presentation time in
    // seconds of the clip; -1 and 0 before the first frame is decoded.
    int frameIndex() const { return frameIndex_; }
    double frameTime() const { return frameTime_; }
    // The language tag of the sound played ("eng", "fra"): the stream in the assets' language
    // when the clip carries several; empty before preparation or without a tagged sound.
    std::string audioLanguage() const;
    // What the prepared clip was opened from (a file: URL, or a URL of an allowed protocol) and
    // through which protocols; empty before preparation.
    const std::string& location() const { return location_; }
    const std::string& locationProtocols() const { return locationProtocols_; }
    // Frames per second and picture size of the prepared clip; 0 before preparation.
    double frameRate() const;
    int width() const;
    int height() const;
    // The current frame, RGBA, rows from the top; the same texture object for the player's whole
    // life (its pixels and version change as frames are shown).
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Fired at the start of the frame after a successful preparation.
    Signal<VideoPlayer> prepareCompleted;
    // Fired when playback reaches the end of the clip (also when it loops).
    Signal<VideoPlayer> loopPointReached;
    // Fired when a preparation fails, after the error has been logged.
    Signal<VideoPlayer> errorReceived;

    // ---- Used by the video system

    // Advances a playing player by real seconds (not in the frame in which Play was called);
    // returns after the frame at the new time is shown.
    void advance(double realSeconds);
    // Fires the signals that wait for the start of a frame.
    void deliverPending();

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    void registerWithSystem();
    std::string resolveLocation(std::string& whitelist) const;
    // The clip file of a local path: inside the assets folder or under a media folder of the
    // project's settings. Throws VideoError otherwise.
    std::string confinedFile(const std::string& path) const;
    std::vector<std::filesystem::path> allowedFolders() const;
    void release();
    void showCurrent();
    // Runs a decoder step; a failure is logged with the clip's name, stops playback and gives
    // false.
    template <class F>
    bool decode(const char* operation, F&& step);

    std::string url_;
    std::string location_, locationProtocols_;
    std::unique_ptr<ffmpeg::VideoDecoder> decoder_;
    std::unique_ptr<ffmpeg::AudioOutput> audio_;
    std::shared_ptr<Texture> texture_;
    double time_ = 0;
    int frameIndex_ = -1;
    double frameTime_ = 0;
    bool playing_ = false;
    bool awoken_ = false;
    bool registered_ = false;
    std::int64_t playFrame_ = -1;
    std::int64_t prepareFrame_ = -1;
    bool prepareCompletedPending_ = false;
    bool errorPending_ = false;
    bool loopPending_ = false;
};

} // namespace refit
