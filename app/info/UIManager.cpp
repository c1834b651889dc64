/*
 * Switches the interface between its modes. SelectMode filters out requests for the current mode,
 * stores the new one and calls the operation that carries it out; that operation sets the touch
 * zones and an animator trigger, and the two working modes also drive the InformationManager's
 * buttons and end with a signal. Those buttons use the animator InformationManager fetches in its
 * first frame, so entering a working mode needs that to have happened.
 */
#include "info/UIManager.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void UIManager::bind(TypeBuilder<UIManager>& t) {
    t.enumeration<UIMode>(
         {{"Slide", UIMode::Slide}, {"Detail", UIMode::Detail}, {"Hide", UIMode::Hide}})
        .field("uIMode", &UIManager::uIMode)
        .field("sliderCanvasGroup", &UIManager::sliderCanvasGroup)
        .field("touchZoneForGettingBackToSliderMode",
               &UIManager::touchZoneForGettingBackToSliderMode)
        .field("OnSliderModeSet", &UIManager::OnSliderModeSet)
        .field("informationManager", &UIManager::informationManager)
        .field("touchZoneForGettingBackToDetailMode",
               &UIManager::touchZoneForGettingBackToDetailMode)
        .field("OnDetailModeSet", &UIManager::OnDetailModeSet)
        .field("once", &UIManager::once)
        .op("SelectMode", &UIManager::SelectMode)
        .op("SetMode", &UIManager::SetMode)
        .op("SelectModeSlide", &UIManager::SelectModeSlide)
        .op("TriggerDetailMode", &UIManager::TriggerDetailMode)
        .op("TriggerSlideMode", &UIManager::TriggerSlideMode)
        .op("HideEverything", &UIManager::HideEverything)
        .op("ShowEverything", &UIManager::ShowEverything);
}

void UIManager::onCreate() {
    // Fetched at creation because onFirstFrame already needs it to set the "FadeIn" trigger.
    animator = Ref<Animator>(getComponent<Animator>());
}

void UIManager::onFirstFrame() {
    // uIMode defaults to Slide, so this call passes the test for the current mode and hides
    // everything; if the field already holds Hide, it just logs.
    SelectMode(UIMode::Hide);
}

void UIManager::SelectMode(UIMode mode) {
    logInfo("SELECT MODE {}", TypeRegistry::instance().enumName(mode));
    if (mode == uIMode)
        return;
    // Stored before the operation runs, so listeners of its signal see the new mode, and one that
    // selects the same mode again gets no further than the log.
    uIMode = mode;
    switch (mode) {
    case UIMode::Detail:
        TriggerDetailMode();
        break;
    case UIMode::Slide:
        TriggerSlideMode();
        break;
    case UIMode::Hide:
        HideEverything();
        break;
    }
}

void UIManager::SelectModeSlide() {
    if (once)
        return;
    SelectMode(UIMode::Slide);
    // Set after SelectMode returns, so a call that ends in an error is not counted. A call made
    // while Slide is current does count, although SelectMode then only logs.
    once = true;
}

void UIManager::TriggerDetailMode() {
    // Repeated here because this operation can be called directly, without SelectMode having
    // stored the mode.
    uIMode = UIMode::Detail;
    (*sliderCanvasGroup).interactable = false;
    (*touchZoneForGettingBackToSliderMode).setActive(true);
    (*touchZoneForGettingBackToDetailMode).setActive(false);
    (*informationManager).ShowInformationButtons();
    (*animator).SetTrigger("Detail");
    OnDetailModeSet.invoke();
}

void UIManager::TriggerSlideMode() {
    (*sliderCanvasGroup).interactable = true;
    (*informationManager).HideInformationButtons();
    uIMode = UIMode::Slide;
    (*touchZoneForGettingBackToSliderMode).setActive(false);
    (*touchZoneForGettingBackToDetailMode).setActive(true);
    (*animator).SetTrigger("Slider");
    // Last, so listeners find the zones, the buttons and the trigger already set.
    OnSliderModeSet.invoke();
}

// Leaves uIMode alone: SelectMode has stored Hide before it gets here, while a direct call keeps
// the previous mode.
void UIManager::HideEverything() {
    (*animator).SetTrigger("FadeIn");
    logInfo("WE HIDE EVERYTHING");
    (*touchZoneForGettingBackToSliderMode).setActive(false);
    (*touchZoneForGettingBackToDetailMode).setActive(false);
}

// Touches neither the mode nor the touch zones; the two Trigger operations set those.
void UIManager::ShowEverything() {
    logInfo("WE SHOW EVERYTHING");
    (*animator).SetTrigger("FadeOut");
}

} // namespace refit
