/*
 * Asks the player whether it is playing, both for a press and for the label, and keeps no state of
 * its own, so playback started or paused elsewhere is followed too.
 */
#include "platform/videoui/VideoPlayPause.h"

#include "platform/core/Errors.h"

namespace refit {

void VideoPlayPause::bind(TypeBuilder<VideoPlayPause>& t) {
    t.field("videoPlayer", &VideoPlayPause::videoPlayer)
        .field("label", &VideoPlayPause::label)
        .field("playText", &VideoPlayPause::playText)
        .field("pauseText", &VideoPlayPause::pauseText)
        .op("TogglePlay", &VideoPlayPause::TogglePlay);
}

VideoPlayer* VideoPlayPause::player() const {
    if (videoPlayer)
        return videoPlayer.get();
    return getComponent<VideoPlayer>();
}

void VideoPlayPause::TogglePlay() {
    VideoPlayer* p = player();
    if (!p)
        throwNullReference("VideoPlayPause.videoPlayer");
    if (p->isPlaying())
        p->Pause();
    else
        p->Play();
}

void VideoPlayPause::onFrame() {
    if (!label)
        return;
    VideoPlayer* p = player();
    // With no player the label reads playText, although a press would then throw.
    label->text = p && p->isPlaying() ? pauseText : playText;
}

} // namespace refit
