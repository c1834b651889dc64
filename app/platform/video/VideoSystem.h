#pragma once
// The per-frame part of the video players: at the start of each frame (the world's input phase)
// it advances every playing player by the frame's real delta and fires the players' pending
// signals. It also knows, once per world, whether sound can be played.

#include "platform/scene/Component.h" // before World.h, which needs it complete
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

#include <future>
#include <vector>

namespace refit {

class VideoPlayer;

class VideoSystem : public WorldSystem {
public:
    explicit VideoSystem(World& world) : world_(world) {}

    // Idempotent; a destroyed player drops out by itself.
    void add(VideoPlayer& player);
    // Whether the machine has an audio output. The first time it has none, the log says so
    // once: "VideoPlayer: no audio output device; clips play without sound".
    bool soundAvailable();
    // Whether any registered player is playing now (a visitor watching a clip is there).
    bool anyPlaying() const;

    // Also opens FFmpeg's libraries on a thread of its own once the world has played a second
    // with a player in it (see input()); shutdown and the destructor wait for that to end.
    void input() override;
    void shutdown() override;

private:
    World& world_;
    std::vector<Ref<VideoPlayer>> players_;
    bool soundChecked_ = false;
    bool sound_ = false;
    bool openingBegun_ = false;
    std::future<void> opening_;
};

} // namespace refit
