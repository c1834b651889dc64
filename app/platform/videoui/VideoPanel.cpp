#include "platform/videoui/VideoPanel.h"

#include "platform/core/Errors.h"

namespace refit {

void VideoPanel::bind(TypeBuilder<VideoPanel>& t) {
    t.field("videoPlayer", &VideoPanel::videoPlayer)
        .field("panel", &VideoPanel::panel)
        .field("hideOnStart", &VideoPanel::hideOnStart)
        .property("isOpen", &VideoPanel::isOpen)
        .field("onOpened", &VideoPanel::onOpened)
        .op("Open", &VideoPanel::Open)
        .op("Close", &VideoPanel::Close);
}

VideoPlayer* VideoPanel::player() const {
    if (videoPlayer)
        return videoPlayer.get();
    return getComponent<VideoPlayer>();
}

bool VideoPanel::isOpen() const {
    return panel && panel->activeSelf();
}

void VideoPanel::Open() {
    if (!panel)
        throwNullReference("VideoPanel.panel");
    if (panel->activeSelf())
        return;
    panel->setActive(true);
    onOpened.invoke();
}

void VideoPanel::Close() {
    VideoPlayer* p = player();
    if (!p)
        throwNullReference("VideoPanel.videoPlayer");
    p->Stop();
    wasPlaying_ = false;
    if (!panel)
        throwNullReference("VideoPanel.panel");
    panel->setActive(false);
}

void VideoPanel::onFirstFrame() {
    if (hideOnStart && panel)
        panel->setActive(false);
}

void VideoPanel::onFrame() {
    VideoPlayer* p = player();
    bool playing = p && p->isPlaying();
    // Only the start of playback opens the panel, so a visitor who closed it while a clip was
    // being asked for is not fought every frame.
    bool started = playing && !wasPlaying_;
    wasPlaying_ = playing;
    if (started)
        Open();
}

} // namespace refit
