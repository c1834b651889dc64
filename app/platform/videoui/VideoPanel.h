#pragma once
// The panel a clip is watched in: it comes up when its player starts playing (however playback
// was asked for) and goes with the clip stopped by Close(), which the panel's Back control and
// the mode change that leaves the clip call, so nothing plays on behind a hidden panel. A clip
// that cannot be opened brings the panel up too, with its failure notice, so that the visitor
// sees why nothing plays and has the panel's Back control to leave by.

#include "platform/scene/Component.h"
#include "platform/scene/Connection.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Signal.h"
#include "platform/video/VideoPlayer.h"

namespace refit {

class VideoPanel : public Component {
    REFIT_TYPE(VideoPanel, Component)

public:
    // The player watched; when empty, the VideoPlayer on this object.
    Ref<VideoPlayer> videoPlayer;
    // The object shown while a clip is watched. It should not be this component's own object or
    // one above it, or nothing would see the next clip start.
    Ref<SceneObject> panel;
    // Shown when the player reports a clip it cannot open, hidden when a clip plays; may stay
    // empty.
    Ref<SceneObject> failureNotice;
    // Hide the panel (and the failure notice) at the first frame.
    bool hideOnStart = true;

    // Fired when the panel comes up (not when it was up already): the scene makes room for it.
    Signal<VideoPanel> onOpened;

    // Shows the panel. Throws NullReference when panel is empty.
    void Open();
    // Stops the clip (paused, back at its beginning) and hides the panel. Throws NullReference
    // when panel or the player is missing; the clip is stopped before the panel is looked at.
    void Close();
    bool isOpen() const;

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    VideoPlayer* player() const;
    void subscribe(VideoPlayer* p);
    void failed();
    void showNotice(bool shown);

    Ref<VideoPlayer> subscribed_;
    Connection failed_;
    bool wasPlaying_ = false;
};

} // namespace refit
