/*
 * Links a slider and a player in both directions. On each frame show() turns the player's time
 * into a slider position, and a change the slider reports goes through moved() to become a seek.
 * onFrame subscribes to the current slider before showing, so a replaced slider is picked up at
 * the next frame.
 */
#include "platform/videoui/VideoPositionBar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace refit {

void VideoPositionBar::bind(TypeBuilder<VideoPositionBar>& t) {
    t.field("videoPlayer", &VideoPositionBar::videoPlayer)
        .field("slider", &VideoPositionBar::slider)
        .field("timeText", &VideoPositionBar::timeText)
        .field("seekable", &VideoPositionBar::seekable);
}

std::string VideoPositionBar::clockText(double seconds) {
    // Fractions are cut off, and a NaN or infinite time counts as 0 because converting it to long
    // would be undefined.
    long s = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    // For example, 75 gives "1:15" and 3725 gives "1:02:05".
    if (s >= 3600)
        return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

VideoPlayer* VideoPositionBar::player() const {
    if (videoPlayer)
        return videoPlayer.get();
    return getComponent<VideoPlayer>();
}

Slider* VideoPositionBar::bar() const {
    if (slider)
        return slider.get();
    return getComponent<Slider>();
}

void VideoPositionBar::subscribe(Slider* s) {
    if (subscribed_.get() == s)
        return;
    subscribed_ = s ? Ref<Slider>(*s) : Ref<Slider>();
    // Replacing the connection ends the one to the bar followed before.
    moved_ =
        s ? s->onValueChanged.connect([this](float value) { moved(value); }, this) : Connection();
}

void VideoPositionBar::onDisabled() {
    // Forgotten along with the connection: if the slider were still remembered, subscribe() would
    // return early after re-enabling and the bar's moves would go unheard.
    subscribed_ = {};
    moved_.disconnect();
}

void VideoPositionBar::moved(float value) {
    VideoPlayer* p = player();
    Slider* s = bar();
    // The bar's own updates are made without notifying: what arrives here is the visitor's.
    if (!seekable || !p || !s || !p->isPrepared())
        return;
    float range = s->maxValue() - s->minValue();
    // On a bar from 0 to 10, a value of 2.5 is a share of 0.25, which seeks a 180-second clip to
    // 45 seconds. A bar with no range gives 0, the clip's beginning.
    double share = range > 0 ? (value - s->minValue()) / range : 0.0;
    p->setTime(std::clamp(share, 0.0, 1.0) * p->length());
}

void VideoPositionBar::show() {
    VideoPlayer* p = player();
    Slider* s = bar();
    // Until the clip is prepared both figures are 0, so the bar rests at its minimum and the text
    // reads "0:00 / 0:00".
    double length = p && p->isPrepared() ? p->length() : 0;
    double time = p && p->isPrepared() ? p->time() : 0;
    if (s) {
        double share = length > 0 ? std::clamp(time / length, 0.0, 1.0) : 0.0;
        s->setValueWithoutNotify(
            static_cast<float>(s->minValue() + share * (s->maxValue() - s->minValue())));
    }
    if (timeText)
        timeText->text = clockText(time) + " / " + clockText(length);
}

void VideoPositionBar::onFrame() {
    subscribe(bar());
    show();
}

} // namespace refit
