#include "info/video/VideoManager.h"

#include "platform/video/VideoPlayer.h"

namespace refit {

void VideoManager::bind(TypeBuilder<VideoManager>& t) {
    t.field("rawTextureSceneObject", &VideoManager::rawTextureSceneObject)
        .field("startTime", &VideoManager::startTime)
        .field("endTime", &VideoManager::endTime)
        .op("PlayAt", static_cast<void (VideoManager::*)()>(&VideoManager::PlayAt))
        .op("PlayAt", static_cast<void (VideoManager::*)(float, float)>(&VideoManager::PlayAt))
        .op("Hide", &VideoManager::Hide);
}

void VideoManager::onFirstFrame() {
    videoPlayer = getComponent<VideoPlayer>();
    videoPlayer->Prepare();
    rawTextureSceneObject->setActive(false);
}

void VideoManager::onDestroyed() {
    // Hide(), for what is still there: when a scene is unloaded its roots go one after another,
    // and a picture or player already gone is no error to report at every scene change.
    if (SceneObject* picture = rawTextureSceneObject.get())
        picture->setActive(false);
    if (VideoPlayer* player = videoPlayer.get())
        player->Pause();
}

void VideoManager::PlayAt() {
    PlayAt(startTime, endTime);
}

void VideoManager::PlayAt(float start, float end) {
    rawTextureSceneObject->setActive(true);
    videoPlayer->Play();
    videoPlayer->setTime(start);
    startRoutine(Stop(end - start), "Stop");
}

void VideoManager::Hide() {
    rawTextureSceneObject->setActive(false);
    videoPlayer->Pause();
}

Routine VideoManager::Stop(float wait) {
    co_await waitRealSeconds(wait);
    videoPlayer->Pause();
}

} // namespace refit
