#pragma once
// The information panel: a small catalogue authored in the scene (Information entries looked up
// by exact name), four texts filled from the current entry, and an animator whose bool "Show"
// brings the panel in and out. Changing the content while the panel shows takes it out first,
// waits 0.4 s of scaled time for the animation and brings it back with the new entry; such
// routines are not cancelled by later calls.

#include "platform/anim/Animator.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <memory>
#include <string>
#include <vector>

namespace refit {

class InformationDisplayer : public Component {
    REFIT_TYPE(InformationDisplayer, Component)

public:
    struct Information {
        std::string name;
        std::string year;
        std::string place;
        Ref<SceneObject> target;
        std::shared_ptr<Texture> wireFrameTexture;
        std::shared_ptr<Texture> defaultTexture;
        std::string informationText;
    };

    bool hideOnStart = true; // authored, not read: the panel always starts hidden
    Ref<Text> nameText;
    Ref<Text> yearText;
    Ref<Text> placeText;
    Ref<Text> informationText;
    Ref<Toggle> toggle;
    std::vector<Information> informations;
    Information selectedInfo;

    bool IsDisplaying() const;
    void ShowInformations(bool showInformations);
    // Toggles the panel once an entry was shown; before that logs "NO INFORMATION (we can show
    // that in a text present on screen" only.
    void ShowInformations();
    void HideIfSelected(const std::string& _name);
    void ShowAndSetInformations(Ref<SceneObject> go);
    void ShowAndSetInformations(const std::string& name);
    void ShowAndSetInformationsIfDisplaing(Ref<SceneObject> go);
    void ShowAndSetInformationsIfDisplaying(const std::string& name);
    void SetInformations(Ref<SceneObject> go);
    // Fills the texts from the first entry named name. Throws NullReference, changing nothing,
    // when there is none.
    void SetInformations(const std::string& name);
    void HideAndSetInformations(const std::string& name);
    // The selected entry's target gets its default (true) or wire-frame (false) texture on its
    // renderer's own first material. Throws, changing nothing, without target, renderer or
    // material.
    void SetTexture(bool enable);

    const std::string& selectedInformation() const { return selectedInformation_; }
    bool hasDisplayed() const { return hasDisplayed_; }

    void onFirstFrame() override;

private:
    Routine HideAndSetInformationsRoutine(std::string name);

    Ref<Animator> animator;
    std::string selectedInformation_;
    bool hasDisplayed_ = false;
};

template <>
struct ValueTraits<InformationDisplayer::Information> {
    static constexpr ValueKind kind = ValueKind::Map;
    static Value toValue(const InformationDisplayer::Information& info);
    static InformationDisplayer::Information fromValue(const Value& v, const ResolveContext* c);
};

} // namespace refit
