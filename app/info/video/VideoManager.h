#pragma once
// Plays one segment of a clip on the video player of its own object: shows the picture, plays
// from the segment's start and pauses once the segment's length has passed in real time.

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class VideoPlayer;

class VideoManager : public Component {
    REFIT_TYPE(VideoManager, Component)

public:
    // The object that shows the picture (a raw image the player draws into).
    Ref<SceneObject> rawTextureSceneObject;
    // The segment PlayAt() plays, in seconds of the clip; shared by every VideoManager.
    static inline float startTime = 0;
    static inline float endTime = 0;

    // PlayAt(startTime, endTime).
    void PlayAt();
    // Shows the picture, plays, sets the position to start and pauses after end - start seconds
    // of real time (on the next frame when that is 0 or less). Earlier segments' pauses still
    // happen when their own time is up.
    void PlayAt(float start, float end);
    // Hides the picture and pauses; pending pauses still happen. Also run when the manager is
    // destroyed, then skipping a picture or player that is already gone.
    void Hide();

    // Waits wait seconds of real time, then pauses the player.
    Routine Stop(float wait);

protected:
    void onFirstFrame() override;
    void onDestroyed() override;

private:
    Ref<VideoPlayer> videoPlayer;
};

} // namespace refit
