#pragma once
// The play/pause control of a clip: TogglePlay() (a button's click) pauses a playing clip and
// plays a paused one, and the control's label says what a press will do next.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

#include <string>

namespace refit {

class VideoPlayPause : public Component {
    REFIT_TYPE(VideoPlayPause, Component)

public:
    // The player driven; when empty, the VideoPlayer on this object.
    Ref<VideoPlayer> videoPlayer;
    // Where playText or pauseText is written each frame; may stay empty.
    Ref<Text> label;
    std::string playText = "Play";
    std::string pauseText = "Pause";

    // Pauses a playing clip, else plays (a clip that has reached its end plays from its start).
    // Throws NullReference without a player; a clip that cannot be opened is reported by the
    // player and nothing plays.
    void TogglePlay();

protected:
    void onFrame() override;

private:
    VideoPlayer* player() const;
};

} // namespace refit
