#pragma once
// The UI mode controller: switches among the slide mode, the detail mode and the hidden state
// through the animator triggers "Detail", "Slider", "FadeIn" and "FadeOut", switches the slider
// controls' interactivity and the two touch zones, and fires a signal after entering each
// working mode. SelectMode does nothing but log when asked for the current mode; the Trigger
// operations skip that test.

#include "info/InformationManager.h"
#include "info/UIMode.h"
#include "platform/anim/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"
#include "platform/ui/toolkit/CanvasGroup.h"

namespace refit {

class UIManager : public Component {
    REFIT_TYPE(UIManager, Component)

public:
    UIMode uIMode = UIMode::Slide;
    Ref<CanvasGroup> sliderCanvasGroup;
    Ref<SceneObject> touchZoneForGettingBackToSliderMode;
    Signal<UIManager> OnSliderModeSet;
    Ref<InformationManager> informationManager;
    Ref<SceneObject> touchZoneForGettingBackToDetailMode;
    Signal<UIManager> OnDetailModeSet;
    bool once = false;

    // Logs "SELECT MODE <name>"; enters mode unless it is the current one.
    void SelectMode(UIMode mode);
    void SetMode() { SelectMode(uIMode); }
    // Only the first call in the controller's life enters the slide mode.
    void SelectModeSlide();
    void TriggerDetailMode();
    void TriggerSlideMode();
    void HideEverything();
    void ShowEverything();

    void onCreate() override;
    void onFirstFrame() override;

private:
    Ref<Animator> animator;
};

} // namespace refit
