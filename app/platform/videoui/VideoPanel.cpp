/*
 * Ties a panel's visibility to a player. Starts of playback are found by polling in onFrame, while
 * failures arrive through the player's errorReceived signal; both end in Open(). Close() works the
 * other way, stopping the player and then hiding the panel. wasPlaying_ is shared by onFrame and
 * Close() to tell a new start from playback already seen.
 */
#include "platform/videoui/VideoPanel.h"

#include "platform/core/Errors.h"

namespace refit {

void VideoPanel::bind(TypeBuilder<VideoPanel>& t) {
    t.field("videoPlayer", &VideoPanel::videoPlayer)
        .field("panel", &VideoPanel::panel)
        .field("failureNotice", &VideoPanel::failureNotice)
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
    // Without this, a clip started again before the next onFrame would look like the same playback
    // continuing, and the panel would stay hidden.
    wasPlaying_ = false;
    if (!panel)
        throwNullReference("VideoPanel.panel");
    panel->setActive(false);
}

void VideoPanel::subscribe(VideoPlayer* p) {
    if (subscribed_.get() == p)
        return;
    subscribed_ = p ? Ref<VideoPlayer>(*p) : Ref<VideoPlayer>();
    // Replacing the connection ends the one to the player followed before.
    failed_ = p ? p->errorReceived.connect([this] { failed(); }, this) : Connection();
}

void VideoPanel::showNotice(bool shown) {
    // The notice is optional, and it is touched only when its state has to change.
    if (SceneObject* notice = failureNotice.get(); notice && notice->activeSelf() != shown)
        notice->setActive(shown);
}

void VideoPanel::failed() {
    // Shown before Open(), so listeners of onOpened already find the notice up.
    showNotice(true);
    Open();
}

void VideoPanel::onFirstFrame() {
    subscribe(player());
    if (hideOnStart) {
        showNotice(false);
        if (panel)
            panel->setActive(false);
    }
}

void VideoPanel::onFrame() {
    VideoPlayer* p = player();
    // Repeated each frame because videoPlayer may be pointed at another player; with the same
    // player it returns at once.
    subscribe(p);
    bool playing = p && p->isPlaying();
    // Only the start of playback opens the panel, so a visitor who closed it while a clip was
    // being asked for is not fought every frame.
    bool started = playing && !wasPlaying_;
    // Updated after the comparison: playing read as false, true, true over three frames gives
    // started as false, true, false.
    wasPlaying_ = playing;
    if (started) {
        showNotice(false);
        Open();
    }
}

} // namespace refit
