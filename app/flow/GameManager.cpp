/*
 * Drives the start and the end of a scene through one image whose alpha it animates. onFirstFrame
 * finds the image, then has OnSceneLoaded run the scene start, either directly or on load reports
 * when the manager outlives scenes. FadeAndLoadScene goes the other way, fading towards alpha 1
 * before it asks for the next scene. Both paths share FadeRoutine, which keeps isFading set while
 * it runs so that a load request made meanwhile is dropped.
 */
#include "flow/GameManager.h"

#include "platform/core/Log.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

#include <algorithm>

namespace refit {

Ref<GameManager> GameManager::singleton;

void GameManager::bind(TypeBuilder<GameManager>& t) {
    t.field("fadeOnLoadScene", &GameManager::fadeOnLoadScene)
        .field("dontDestroyOnLoad", &GameManager::dontDestroyOnLoad)
        .field("onlyOneInstance", &GameManager::onlyOneInstance)
        .field("fadeDuration", &GameManager::fadeDuration)
        .field("fadeColor", &GameManager::fadeColor)
        .field("defaultCanvasIndex", &GameManager::defaultCanvasIndex)
        .field("listOfAllCanvas", &GameManager::listOfAllCanvas)
        .property("isFading", &GameManager::isFadingNow)
        .op("ActivateCanvas", &GameManager::ActivateCanvas)
        .op("FadeAndLoadScene", &GameManager::FadeAndLoadScene)
        .op("QuitGame", &GameManager::QuitGame)
        .inspect("isFading", &GameManager::isFading);
}

void GameManager::onFirstFrame() {
    fadingImage = sceneObject().getComponentInChildren<Image>();
    if (!dontDestroyOnLoad) {
        OnSceneLoaded();
        return;
    }
    // Registered once and kept; the owner makes sure no report reaches a destroyed manager.
    world().sceneLoaded.add([this](Scene&, LoadMode) { OnSceneLoaded(); }, this,
                            "GameManager.OnSceneLoaded");
}

void GameManager::OnSceneLoaded() {
    if (dontDestroyOnLoad)
        world().keepAcrossLoads(sceneObject());
    if (onlyOneInstance) {
        // A manager that finds another live one in charge destroys its own object and returns
        // before it fades or touches a canvas. One already being destroyed does not count, so its
        // successor can take over.
        GameManager* current = singleton.get();
        if (current && !current->isDestroying() && current != this) {
            sceneObject().destroy();
            return;
        }
        singleton = this;
    }
    if (fadeOnLoadScene) {
        // Made opaque first, because FadeRoutine starts from the alpha the image has now.
        fadingImage->setColor({fadeColor.r, fadeColor.g, fadeColor.b, 1});
        startRoutine(FadeRoutine(0), "FadeRoutine");
    }
    ActivateCanvas(defaultCanvasIndex);
}

void GameManager::ActivateCanvas(int _index) {
    for (std::size_t i = 0; i < listOfAllCanvas.size(); ++i)
        listOfAllCanvas[i]->sceneObject().setActive(static_cast<int>(i) == _index);
}

void GameManager::FadeAndLoadScene(int _index) {
    if (!isFading)
        startRoutine(FadeAndLoadRoutine(_index, 1), "FadeAndLoadRoutine");
}

void GameManager::QuitGame() {
    world().requestQuit();
}

Routine GameManager::FadeAndLoadRoutine(int _index, float _aValue) {
    co_await FadeRoutine(_aValue);
    std::shared_ptr<SceneLoadOperation> operation =
        world().loadSceneAsync(_index, LoadMode::Single);
    for (;;) {
        if (!operation)
            throwNullReference("reference to the scene load operation");
        if (operation->isDone())
            co_return;
        logInfo("{}", operation->progress());
        co_await nextFrame();
    }
}

Routine GameManager::FadeRoutine(float _aValue) {
    float start = fadingImage->color().a;
    isFading = true;
    float t = 0;
    for (;;) {
        // From 1 towards 0, t = 0.25 gives 1 + (0 - 1) * 0.25 = 0.75.
        float a = start + (_aValue - start) * std::clamp(t, 0.0f, 1.0f);
        fadingImage->setColor({fadeColor.r, fadeColor.g, fadeColor.b, a});
        co_await nextFrame();
        t += world().time().deltaTime / fadeDuration;
        // Written as a negation so that a NaN, such as 0 / 0 from a zero duration and a zero frame
        // time, also ends the loop.
        if (!(t < 1))
            break;
    }
    isFading = false;
}

} // namespace refit
