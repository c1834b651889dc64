#pragma once
// A clip's position bar: a Slider that follows the player's time through the clip (its minimum
// the beginning, its maximum the end), and that seeks the clip when the visitor drags it. An
// optional text shows the time and the length ("0:42 / 3:00").

#include "platform/scene/Component.h"
#include "platform/scene/Connection.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

#include <string>

namespace refit {

class VideoPositionBar : public Component {
    REFIT_TYPE(VideoPositionBar, Component)

public:
    // The player followed; when empty, the VideoPlayer on this object.
    Ref<VideoPlayer> videoPlayer;
    // The bar; when empty, the Slider on this object.
    Ref<Slider> slider;
    // Where "time / length" is written; may stay empty.
    Ref<Text> timeText;
    // Whether moving the bar seeks the clip; otherwise it only shows the progress.
    bool seekable = true;

    // "m:ss" of whole seconds, "h:mm:ss" from an hour on; negative times count as 0.
    static std::string clockText(double seconds);

protected:
    void onDisabled() override;
    void onFrame() override;

private:
    VideoPlayer* player() const;
    Slider* bar() const;
    void show();
    void subscribe(Slider* s);
    void moved(float value);

    Ref<Slider> subscribed_;
    Connection moved_;
};

} // namespace refit
