/*
 * Turns the index of the piece split last into a selection. onFirstFrame must have found the
 * Spliter before Select reads the index from it; Select then passes the matching record on, and
 * hasSelected blocks further selections until Unselect clears it.
 */
#include "specimen/CaillouSelector.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "specimen/HitArrowBehaviour.h"

namespace refit {

void CaillouSelector::bind(TypeBuilder<CaillouSelector>& t) {
    t.requiresComponent<Spliter>()
        .field("caillouSettings", &CaillouSelector::caillouSettings)
        .field("informationManager", &CaillouSelector::informationManager)
        .property("hasSelected", &CaillouSelector::selected)
        .op("Select", &CaillouSelector::Select)
        .op("Unselect", &CaillouSelector::Unselect);
}

void CaillouSelector::onFirstFrame() {
    spliter = Ref<Spliter>(getComponent<Spliter>());
}

void CaillouSelector::Select() {
    Spliter& view = *spliter;
    int i = view.LastSplittedIndex();
    logInfo("SELECTED INDEX IS {}", i);
    if (hasSelected)
        return;
    // A negative index is turned away here and one past the splittable children below, both before
    // the record list is read.
    if (i < 0)
        return;
    if (i >= view.NumberOfSplittableChild())
        return;
    const auto& record = at(caillouSettings, i, "CaillouSelector.caillouSettings");
    (*informationManager).Setup(record);
    HitArrowBehaviour::SetPosition(record->localhitArrowPosition, record->localhitArrowRotation);
    // Set last, so an exception from the record lookup or the setup leaves the selection free to
    // be tried again.
    hasSelected = true;
}

void CaillouSelector::Unselect() {
    if (!hasSelected)
        return;
    hasSelected = false;
    sceneObject().setActive(true);
    HitArrowBehaviour::Hide();
}

} // namespace refit
