/*
 * Drives the detail text, the complete model with its transparency bar, the information buttons
 * and the video button. Setup is called with a piece's record and wires the video button to
 * VideoPrepare, which hides the buttons and hands the clip to the video controller. The bar's
 * listener and the restoring at destruction both write the material's alpha through
 * SetOpacityOfCompleteModel. The animator is fetched at the end of onFirstFrame, so showing or
 * hiding the information buttons needs that to have run.
 */
#include "info/InformationManager.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

void InformationManager::bind(TypeBuilder<InformationManager>& t) {
    t.field("selectedCaillouName", &InformationManager::selectedCaillouName)
        .field("videoPlayButton", &InformationManager::videoPlayButton)
        .field("hideCompleteModelOnStart", &InformationManager::hideCompleteModelOnStart)
        .field("completeModel", &InformationManager::completeModel)
        .field("completeModelMaterial", &InformationManager::completeModelMaterial)
        .field("transparencyScrollBar", &InformationManager::transparencyScrollBar)
        .field("isCompleteModelShowing", &InformationManager::isCompleteModelShowing)
        .property("initialOpacity", &InformationManager::initialOpacity)
        .field("hideDetailOnStart", &InformationManager::hideDetailOnStart)
        .field("detailParent", &InformationManager::detailParent)
        .field("informationDetailsText", &InformationManager::informationDetailsText)
        .field("detailTextScrollBar", &InformationManager::detailTextScrollBar)
        .field("isDetailTextShowing", &InformationManager::isDetailTextShowing)
        .field("videoController", &InformationManager::videoController)
        .field("videoURL", &InformationManager::videoURL)
        .op("Setup", &InformationManager::Setup)
        .op("SetDetailText", &InformationManager::SetDetailText)
        .op("ShowDetailText", &InformationManager::ShowDetailText)
        .op("ToggleDetailText", &InformationManager::ToggleDetailText)
        .op("ShowCompleteModel", &InformationManager::ShowCompleteModel)
        .op("ToggleCompleteModel", &InformationManager::ToggleCompleteModel)
        .op("SetOpacityOfCompleteModel", &InformationManager::SetOpacityOfCompleteModel)
        .op("VideoPrepare", &InformationManager::VideoPrepare)
        .op("ShowInformationButtons", &InformationManager::ShowInformationButtons)
        .op("HideInformationButtons", &InformationManager::HideInformationButtons);
}

void InformationManager::onFirstFrame() {
    ShowDetailText(!hideDetailOnStart);
    ShowCompleteModel(!hideCompleteModelOnStart);
    if (!completeModelMaterial)
        throwNullReference("InformationManager.completeModelMaterial");
    // Read before the bar's listener is attached, so the alpha kept for restoring is the one the
    // material had before the bar could change it.
    initialOpacity_ = completeModelMaterial->color().a;
    opacityCaptured_ = true;
    Scrollbar& bar = *transparencyScrollBar;
    // Set before the listener is added, so this first value does not reach the material: with an
    // alpha of 0.8 the model stays at 0.8 until the bar next reports a change.
    bar.setValue(0.5f);
    bar.onValueChanged.addListener([this](float v) { SetOpacityOfCompleteModel(v); }, this);
    animator = Ref<Animator>(getComponent<Animator>());
}

void InformationManager::onDestroyed() {
    // If the first frame stopped before reading the alpha, initialOpacity_ is still 0, and writing
    // it would make the shared material transparent. Otherwise an alpha read as 0.8 and moved to
    // 0.3 by the bar goes back to 0.8.
    if (opacityCaptured_)
        SetOpacityOfCompleteModel(initialOpacity_);
}

void InformationManager::Setup(std::shared_ptr<CaillouSettings> settings) {
    if (!settings)
        throwNullReference("CaillouSettings");
    logInfo("SETUP DONE FOR {}", settings->Name);
    SetDetailText(settings->detailText);
    (*selectedCaillouName).text = settings->Name;
    Button& button = *videoPlayButton;
    // Without this, each Setup would add another listener and one click would also start the clips
    // of the earlier pieces.
    button.onClick.removeAllListeners();
    // Copied out of the record, so the listener does not depend on it later. An index of 2 and a
    // start of 12.5 make a click call VideoPrepare(2, 12.5).
    int index = settings->videoIndex;
    float start = settings->videoStartTime;
    Ref<InformationManager> self(this);
    button.onClick.addListener([self, index, start] { (*self).VideoPrepare(index, start); }, this);
}

// The scroll bar goes back to 1 after the text changes, so the position left from the previous
// text is not kept.
void InformationManager::SetDetailText(const std::string& detailText) {
    (*informationDetailsText).text = detailText;
    logInfo("TODO");
    (*detailTextScrollBar).setValue(1);
}

void InformationManager::ShowDetailText(bool yes) {
    (*detailTextScrollBar).setValue(1);
    (*detailParent).setActive(yes);
    // Written after the object was switched, so an error above leaves the flag unchanged;
    // ToggleDetailText negates this flag to choose the next state.
    isDetailTextShowing = yes;
}

// The transparency bar's object is switched together with the model, so the bar is active just
// when the model is asked to show.
void InformationManager::ShowCompleteModel(bool yes) {
    (*completeModel).setActive(yes);
    isCompleteModelShowing = yes;
    (*transparencyScrollBar).sceneObject().setActive(yes);
}

void InformationManager::SetOpacityOfCompleteModel(float opacity) {
    if (!completeModelMaterial)
        throwNullReference("InformationManager.completeModelMaterial");
    // The whole colour is read and written back with a new alpha, which keeps red, green and blue
    // as they are.
    Rgba c = completeModelMaterial->color();
    c.a = opacity;
    completeModelMaterial->setColor(c);
}

void InformationManager::VideoPrepare(int videoIndex, float start) {
    logInfo("Video prepare {} - - {}", videoIndex, start);
    HideInformationButtons();
    const std::string& url = at(videoURL, videoIndex, "InformationManager.videoURL");
    VideoController& controller = *videoController;
    // Set before Prepare, so the controller already holds this clip's start time when preparation
    // begins.
    controller.startTime = start;
    controller.Prepare(url);
}

void InformationManager::ShowInformationButtons() {
    (*animator).SetBool("Show", true);
}

void InformationManager::HideInformationButtons() {
    logInfo("HIDEEE");
    (*animator).SetBool("Show", false);
}

} // namespace refit
