#include "platform/video/VideoSystem.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/ffmpeg/FfmpegLibraries.h"
#include "platform/video/VideoPlayer.h"
#include "platform/video/ffmpeg/AudioOutput.h"

#include <algorithm>
#include <system_error>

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
    // FFmpeg's libraries are opened on first use, not at the start, and opening them takes
    // ~50 ms (they bring a hundred-odd others): done ahead on a thread of its own, the visitor's
    // first clip need not wait for it. Not before a second has been played, so that it takes
    // nothing from the start, and a short run never begins it.
    if (!openingBegun_ && !players_.empty() && world_.time().realTime >= 1.0) {
        openingBegun_ = true;
        try {
            opening_ = std::async(std::launch::async, [] { ffmpeg::openLibraries(); });
        } catch (const std::system_error&) {
            // No thread to be had: the first clip opens them.
        }
    }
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

void VideoSystem::shutdown() {
    players_.clear();
    if (opening_.valid())
        opening_.wait();
}

bool VideoSystem::anyPlaying() const {
    for (const Ref<VideoPlayer>& p : players_)
        if (p && p->isPlaying())
            return true;
    return false;
}

} // namespace refit
