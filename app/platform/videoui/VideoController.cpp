/*
 * Starts clips on a player in two stages. Prepare sets the location and asks for the load, and
 * prepared(), called through the player's prepareCompleted signal, attaches the picture and starts
 * playback. The waiting_ flag joins the two: prepared() ignores a completion that no Prepare here
 * is waiting for.
 */
#include "platform/videoui/VideoController.h"

#include "platform/core/Errors.h"

namespace refit {

void VideoController::bind(TypeBuilder<VideoController>& t) {
    t.field("videoPlayer", &VideoController::videoPlayer)
        .field("screen", &VideoController::screen)
        .field("playOnPrepared", &VideoController::playOnPrepared)
        .field("startTime", &VideoController::startTime)
        .op("Prepare", &VideoController::Prepare)
        .op("Pause", &VideoController::Pause);
}

VideoPlayer& VideoController::player() {
    // The player found on this object is stored in videoPlayer, so later calls use it directly.
    if (!videoPlayer)
        if (auto* own = getComponent<VideoPlayer>())
            videoPlayer = Ref<VideoPlayer>(own);
    return *videoPlayer;
}

void VideoController::subscribe(VideoPlayer& p) {
    if (subscribed_.get() == &p)
        return;
    subscribed_ = Ref<VideoPlayer>(p);
    // Replacing the connection ends the subscription to the previous player.
    prepared_ = p.prepareCompleted.connect([this] { prepared(); }, this);
}

void VideoController::play(VideoPlayer& p) {
    p.setTime(startTime);
    p.Play();
}

void VideoController::Prepare(const std::string& url) {
    VideoPlayer& p = player();
    subscribe(p);
    if (p.url() == url && (p.isPrepared() || waiting_)) {
        // Held already: a load in progress will start from the start time set now.
        if (!waiting_)
            play(p);
        return;
    }
    p.setUrl(url);
    p.setTime(startTime);
    // Set before the call below, since prepared() would ignore a completion signalled during that
    // call if the flag were still false.
    waiting_ = true;
    p.Prepare();
    if (!p.isPrepared())
        waiting_ = false; // the player has logged why
}

void VideoController::prepared() {
    if (!waiting_)
        return;
    waiting_ = false;
    VideoPlayer& p = player();
    // Done whatever playOnPrepared says, so a clip that does not start by itself still has its
    // picture on the screen.
    if (screen)
        screen->texture = p.texture();
    if (playOnPrepared)
        play(p);
}

void VideoController::Pause() {
    player().Pause();
}

void VideoController::onDestroyed() {
    prepared_.disconnect();
}

} // namespace refit
