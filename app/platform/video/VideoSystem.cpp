#include "platform/video/VideoSystem.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/video/VideoPlayer.h"
#include "platform/video/ffmpeg/AudioOutput.h"

#include <algorithm>

namespace refit {

void VideoSystem::add(VideoPlayer& player) {
    Ref<VideoPlayer> ref(player);
    if (std::find(players_.begin(), players_.end(), ref) == players_.end())
        players_.push_back(ref);
}

bool VideoSystem::soundAvailable() {
    if (!soundChecked_) {
        soundChecked_ = true;
        sound_ = ffmpeg::AudioOutput::deviceAvailable();
        if (!sound_)
            logInfo("VideoPlayer: no audio output device; clips play without sound");
    }
    return sound_;
}

void VideoSystem::input() {
    std::erase_if(players_, [](const Ref<VideoPlayer>& p) { return !p; });
    // A listener may add players or destroy them: walk a copy.
    std::vector<Ref<VideoPlayer>> players = players_;
    double delta = world_.time().unscaledDeltaTime;
    for (auto& ref : players) {
        if (VideoPlayer* p = ref.get())
            guarded("VideoPlayer.advance", [&] { p->advance(delta); });
    }
    for (auto& ref : players) {
        if (VideoPlayer* p = ref.get())
            guarded("VideoPlayer.signals", [&] { p->deliverPending(); });
    }
}

bool VideoSystem::anyPlaying() const {
    for (const Ref<VideoPlayer>& p : players_)
        if (p && p->isPlaying())
            return true;
    return false;
}

} // namespace refit
