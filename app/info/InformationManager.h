#pragma once
// The information manager: shows the selected piece's name and detail text, points the video
// button at the piece's clip and start time, brings the information buttons in and out through
// the animator's bool "Show", and shows or hides the complete model, whose shared material's
// alpha the transparency bar sets. It checks none of its references: an empty one stops the
// operation that meets it with a NullReference error, the steps before it done.

#include "platform/anim/Animator.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/Scrollbar.h"
#include "platform/videoui/VideoController.h"
#include "records/CaillouSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace refit {

class InformationManager : public Component {
    REFIT_TYPE(InformationManager, Component)

public:
    Ref<Text> selectedCaillouName;
    Ref<Button> videoPlayButton;
    bool hideCompleteModelOnStart = true;
    Ref<SceneObject> completeModel;
    // Shared: a change reaches every object drawn with it; restored when the manager goes.
    std::shared_ptr<Material> completeModelMaterial;
    Ref<Scrollbar> transparencyScrollBar;
    bool isCompleteModelShowing = false;
    bool hideDetailOnStart = true;
    Ref<SceneObject> detailParent;
    Ref<Text> informationDetailsText;
    Ref<Scrollbar> detailTextScrollBar;
    bool isDetailTextShowing = false;
    Ref<VideoController> videoController;
    std::vector<std::string> videoURL;

    // Logs "SETUP DONE FOR <Name>", shows the record's name and detail text, and replaces the
    // video button's code-added listeners by one that plays the record's clip from its start
    // time as they are now. Throws NullReference for an empty record.
    void Setup(std::shared_ptr<CaillouSettings> settings);
    void SetDetailText(const std::string& detailText);
    void ShowDetailText(bool yes);
    void ToggleDetailText() { ShowDetailText(!isDetailTextShowing); }
    void ShowCompleteModel(bool yes);
    void ToggleCompleteModel() { ShowCompleteModel(!isCompleteModelShowing); }
    // Writes opacity, unclamped, as the alpha of the material's main colour.
    void SetOpacityOfCompleteModel(float opacity);
    // Logs "Video prepare <index> - - <start>", takes the information buttons out and has the
    // video controller play videoURL[videoIndex] from start. An index outside videoURL stops
    // with an IndexOutOfRange error after the buttons went out.
    void VideoPrepare(int videoIndex, float start);
    void ShowInformationButtons();
    void HideInformationButtons();

    float initialOpacity() const { return initialOpacity_; }

    void onFirstFrame() override;
    void onDestroyed() override;

private:
    float initialOpacity_ = 0;
    // Whether the first frame read the material's alpha; only then is there one to restore.
    bool opacityCaptured_ = false;
    Ref<Animator> animator;
};

} // namespace refit
