/*
 * Converts catalogue entries to and from Values, exposes the component's members by name, and runs
 * the information panel. A request made with an object becomes one made with its name;
 * SetInformations looks that name up and fills the texts, and the animator's "Show" bool decides
 * whether the panel is in. A change while the panel is in goes through a routine that swaps the
 * entry after a wait. The animator reference is filled in onFirstFrame, so calls that show, hide
 * or query the panel need that to have run.
 */
#include "info/InformationDisplayer.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

using Information = InformationDisplayer::Information;

// The keys written here are the ones fromValue accepts; a field added to Information needs its key
// in both functions, or fromValue rejects what this one wrote.
Value ValueTraits<Information>::toValue(const Information& info) {
    return ValueMap{
        {"name", info.name},
        {"year", info.year},
        {"place", info.place},
        {"target", ValueTraits<Ref<SceneObject>>::toValue(info.target)},
        {"wireFrameTexture", ValueTraits<std::shared_ptr<Texture>>::toValue(info.wireFrameTexture)},
        {"defaultTexture", ValueTraits<std::shared_ptr<Texture>>::toValue(info.defaultTexture)},
        {"informationText", info.informationText},
    };
}

// Starts from a default Information and fills in the keys that are present, so a missing key
// leaves its field at the default, while an unknown key rejects the whole entry.
Information ValueTraits<Information>::fromValue(const Value& v, const ResolveContext* c) {
    auto* map = v.get<ValueMap>();
    if (!map)
        throwConversion("an information entry {\"name\": ...}", v);
    Information info;
    for (auto& [key, value] : *map) {
        try {
            if (key == "name")
                info.name = ValueTraits<std::string>::fromValue(value, c);
            else if (key == "year")
                info.year = ValueTraits<std::string>::fromValue(value, c);
            else if (key == "place")
                info.place = ValueTraits<std::string>::fromValue(value, c);
            else if (key == "target")
                info.target = ValueTraits<Ref<SceneObject>>::fromValue(value, c);
            else if (key == "wireFrameTexture")
                info.wireFrameTexture = ValueTraits<std::shared_ptr<Texture>>::fromValue(value, c);
            else if (key == "defaultTexture")
                info.defaultTexture = ValueTraits<std::shared_ptr<Texture>>::fromValue(value, c);
            else if (key == "informationText")
                info.informationText = ValueTraits<std::string>::fromValue(value, c);
            else
                throw ConversionError("unknown key of an information entry");
        } catch (const ConversionError& e) {
            // Rethrown with the key in front, so the message tells which part of the entry failed.
            // The unknown-key error thrown inside the try passes through here too: a key "colour"
            // gives "colour" in quotes, then the reason.
            throw ConversionError(fmt::format("\"{}\": {}", key, e.what()));
        }
    }
    return info;
}

void InformationDisplayer::bind(TypeBuilder<InformationDisplayer>& t) {
    using D = InformationDisplayer;
    // Overloaded operations share one name and need the static_cast to pick the member function;
    // selectedInformation and hasDisplayed are bound through their getters alone.
    t.field("hideOnStart", &D::hideOnStart)
        .field("nameText", &D::nameText)
        .field("yearText", &D::yearText)
        .field("placeText", &D::placeText)
        .field("informationText", &D::informationText)
        .field("toggle", &D::toggle)
        .field("informations", &D::informations)
        .property("selectedInformation", &D::selectedInformation)
        .field("selectedInfo", &D::selectedInfo)
        .property("hasDisplayed", &D::hasDisplayed)
        .op("IsDisplaying", &D::IsDisplaying)
        .op("ShowInformations", static_cast<void (D::*)(bool)>(&D::ShowInformations))
        .op("ShowInformations", static_cast<void (D::*)()>(&D::ShowInformations))
        .op("HideIfSelected", &D::HideIfSelected)
        .op("ShowAndSetInformations",
            static_cast<void (D::*)(Ref<SceneObject>)>(&D::ShowAndSetInformations))
        .op("ShowAndSetInformations",
            static_cast<void (D::*)(const std::string&)>(&D::ShowAndSetInformations))
        .op("ShowAndSetInformationsIfDisplaing", &D::ShowAndSetInformationsIfDisplaing)
        .op("ShowAndSetInformationsIfDisplaying", &D::ShowAndSetInformationsIfDisplaying)
        .op("SetInformations", static_cast<void (D::*)(Ref<SceneObject>)>(&D::SetInformations))
        .op("SetInformations", static_cast<void (D::*)(const std::string&)>(&D::SetInformations))
        .op("HideAndSetInformations", &D::HideAndSetInformations)
        .op("SetTexture", &D::SetTexture);
}

void InformationDisplayer::onFirstFrame() {
    animator = Ref<Animator>(getComponent<Animator>());
    ShowInformations(false);
}

// Reads the value last asked of the animator, not the progress of the animation: it can be false
// while the panel is still on its way out.
bool InformationDisplayer::IsDisplaying() const {
    return (*animator).GetBool("Show");
}

void InformationDisplayer::ShowInformations(bool showInformations) {
    (*animator).SetBool("Show", showInformations);
}

// Reverses the current "Show" value. hasDisplayed_ is set in ShowAndSetInformations; filling the
// texts with SetInformations alone does not set it, and this call then still just logs.
void InformationDisplayer::ShowInformations() {
    if (!hasDisplayed_) {
        logInfo("NO INFORMATION (we can show that in a text present on screen");
        return;
    }
    ShowInformations(!IsDisplaying());
}

// Compares with the name of the last completed SetInformations. While a swap is waiting that is
// still the old entry, so the new name does not match yet.
void InformationDisplayer::HideIfSelected(const std::string& _name) {
    if (selectedInformation_ == _name)
        ShowInformations(false);
}

void InformationDisplayer::ShowAndSetInformations(Ref<SceneObject> go) {
    ShowAndSetInformations((*go).name());
}

void InformationDisplayer::ShowAndSetInformations(const std::string& name) {
    if (name == selectedInfo.name)
        return;
    hasDisplayed_ = true;
    if (IsDisplaying()) {
        HideAndSetInformations(name);
        return;
    }
    // Filled before it is shown, so the panel comes in with the new texts; an unknown name throws
    // here and the panel stays out.
    SetInformations(name);
    ShowInformations(true);
}

// Unlike ShowAndSetInformations, this does not compare the name with the selected one: asking for
// the entry already on screen takes the panel out and brings it back. With the panel out, the
// request is dropped.
void InformationDisplayer::ShowAndSetInformationsIfDisplaing(Ref<SceneObject> go) {
    const std::string& name = (*go).name();
    if (IsDisplaying())
        HideAndSetInformations(name);
}

void InformationDisplayer::ShowAndSetInformationsIfDisplaying(const std::string& name) {
    if (IsDisplaying())
        HideAndSetInformations(name);
}

void InformationDisplayer::SetInformations(Ref<SceneObject> go) {
    SetInformations((*go).name());
}

void InformationDisplayer::SetInformations(const std::string& name) {
    const Information* found = nullptr;
    for (auto& info : informations)
        if (info.name == name) {
            found = &info;
            // The first match wins, so a later entry with the same name is not reachable by name.
            break;
        }
    if (!found)
        throwNullReference(fmt::format("InformationDisplayer: the information \"{}\"", name));
    // Copied first: the texts below may run listeners that change the catalogue.
    Information entry = *found;
    (*nameText).text = entry.name;
    (*yearText).text = entry.year;
    (*placeText).text = entry.place;
    (*informationText).text = entry.informationText;
    // Stored last: listeners run by the text writes above still see the previous selection, and an
    // error among those writes leaves it in place.
    selectedInfo = std::move(entry);
    selectedInformation_ = name;
}

void InformationDisplayer::HideAndSetInformations(const std::string& name) {
    logInfo("SHOULD HIDE AND SET");
    startRoutine(HideAndSetInformationsRoutine(name), "HideAndSetInformationsRoutine");
}

// The name is taken by value because the routine outlives the call that started it; a reference
// could point to a string that is gone after the wait.
Routine InformationDisplayer::HideAndSetInformationsRoutine(std::string name) {
    (*toggle).setIsOn(true);
    ShowInformations(false);
    co_await waitSeconds(0.4);
    SetInformations(name);
    ShowInformations(true);
}

void InformationDisplayer::SetTexture(bool enable) {
    SceneObject& target = *selectedInfo.target;
    auto* renderer = target.getComponent<Renderer>();
    if (!renderer)
        throw EngineError(
            ErrorKind::MissingComponent,
            fmt::format("InformationDisplayer.SetTexture(): {} has no renderer", target.name()));
    // Tested on the shared list, so a missing material is reported before materials() is asked for
    // the renderer's own ones.
    if (renderer->sharedMaterials().empty() || !renderer->sharedMaterials()[0])
        throwNullReference(fmt::format("the material of {}", target.name()));
    Material& material = *renderer->materials().at(0);
    material.setTexture("_MainTex",
                        enable ? selectedInfo.defaultTexture : selectedInfo.wireFrameTexture);
}

} // namespace refit
