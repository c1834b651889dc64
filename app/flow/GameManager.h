#pragma once
// The scene manager: fades the screen from a colour when a scene starts, activates one of the
// scene's canvases, fades to the colour and loads another scene by build index, can survive
// scene loads and keep a single manager in charge, and ends the application.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <vector>

namespace refit {

class GameManager : public Component {
    REFIT_TYPE(GameManager, Component)

public:
    bool fadeOnLoadScene = true;
    bool dontDestroyOnLoad = false;
    bool onlyOneInstance = false;
    float fadeDuration = 1;
    Rgba fadeColor{0, 0, 0, 1};
    int defaultCanvasIndex = 0;
    std::vector<Ref<Canvas>> listOfAllCanvas;

    // The manager in charge when onlyOneInstance is used; empty once its object is destroyed.
    static Ref<GameManager> singleton;

    void onFirstFrame() override;

    // Activates canvas _index's object and deactivates every other one; an index outside the
    // list deactivates them all. Stops with an error at an empty entry.
    void ActivateCanvas(int _index);
    // Fades to the colour and loads scene _index of the build's list; ignored while a fade runs.
    void FadeAndLoadScene(int _index);
    void QuitGame();

    bool isFadingNow() const { return isFading; }

private:
    void OnSceneLoaded();
    Routine FadeAndLoadRoutine(int _index, float _aValue);
    Routine FadeRoutine(float _aValue);

    Ref<Image> fadingImage;
    bool isFading = false;
};

} // namespace refit
