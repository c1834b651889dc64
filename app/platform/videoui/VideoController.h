#pragma once
// The video controller: plays a clip location from a settable start time on a VideoPlayer and
// shows its picture on a screen. Prepare(url) loads the location unless the player already holds
// it; playback then runs from startTime at once when the clip is already loaded, otherwise once
// the player reports the preparation complete (and only when playOnPrepared is set), at which
// point the screen is given the clip's picture.

#include "platform/scene/Component.h"
#include "platform/scene/Connection.h"
#include "platform/scene/Ref.h"
#include "platform/ui/RawImage.h"
#include "platform/video/VideoPlayer.h"

#include <string>

namespace refit {

class VideoController : public Component {
    REFIT_TYPE(VideoController, Component)

public:
    // The player driven; when empty, the VideoPlayer on the controller's own object.
    Ref<VideoPlayer> videoPlayer;
    // Where the clip's picture is shown once prepared; may stay empty.
    Ref<RawImage> screen;
    // Start playing by itself when a preparation completes.
    bool playOnPrepared = true;
    // Seconds of the clip from which Prepare plays.
    float startTime = 0;

    // Loads url unless the player holds it already, then plays from startTime (see above).
    // Throws NullReference without a player; a clip that fails to open is reported by the
    // player and plays nothing.
    void Prepare(const std::string& url);
    // Pauses the player.
    void Pause();
    // True from a Prepare that started a load until that load completes or fails.
    bool waitingForPreparation() const { return waiting_; }

    void onDestroyed() override;

private:
    VideoPlayer& player();
    void subscribe(VideoPlayer& p);
    void prepared();
    void play(VideoPlayer& p);

    Ref<VideoPlayer> subscribed_;
    Connection prepared_;
    bool waiting_ = false;
};

} // namespace refit
