/*
 * Shows one row of a scrolling list and reports presses on it. The position comes in through
 * UpdatePosition and is remembered, so that enabling the cell can apply it again. The content
 * comes in through UpdateContent, which compares the cell's DataIndex with the SelectedIndex in
 * the shared context. The cell therefore stores no selection of its own, and a changed selection
 * shows only once the content is updated again.
 */
#include "piecelist/Cell.h"

#include "piecelist/detail/Siblings.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void Cell::bind(TypeBuilder<Cell>& t) {
    t.field("animator", &Cell::animator)
        .field("message", &Cell::message)
        .field("image", &Cell::image)
        .field("button", &Cell::button)
        .field("etiquetteAnimator", &Cell::etiquetteAnimator)
        .field("etiquetteName", &Cell::etiquetteName)
        .field("isImportantImage", &Cell::isImportantImage)
        .property("currentPosition", &Cell::currentPosition)
        .op("UpdatePosition", &Cell::UpdatePosition)
        .op("OnPressedCell", &Cell::OnPressedCell);
}

const std::string& Cell::scrollState() {
    static const std::string name = "scroll";
    return name;
}

void Cell::onFirstFrame() {
    (*button).onClick.addListener([this] { OnPressedCell(); }, this);
}

void Cell::onEnabled() {
    UpdatePosition(currentPosition_);
}

void Cell::UpdatePosition(float position) {
    currentPosition_ = position;
    // Play only records the state and time, and Animator::update writes the pose later. Speed 0
    // keeps that update from moving the time on.
    Animator& a = *animator;
    a.Play(scrollState(), 0, position);
    a.speed = 0;
}

void Cell::OnPressedCell() {
    if (auto& c = context(); c && c->OnPressedCell)
        c->OnPressedCell(*this);
}

void Cell::UpdateContent(const CellDataContainer& itemData) {
    const auto& c = context();
    // Without a context the selection is unknown, so the widgets keep what they show.
    if (!c)
        return;
    if (c->SelectedIndex == DataIndex) {
        (*message).text = itemData.Message;
        detail::moveToLastSibling(sceneObject());
        if (!itemData.SilexName.empty())
            (*etiquetteAnimator).sceneObject().setActive(true);
        (*etiquetteName).text = itemData.SilexName;
        (*isImportantImage).sceneObject().setActive(itemData.isImportant);
    } else {
        (*message).text.clear();
        (*etiquetteAnimator).sceneObject().setActive(false);
        (*isImportantImage).sceneObject().setActive(itemData.isImportant);
    }
}

} // namespace refit
