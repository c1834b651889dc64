/*
 * Shows and hides a canvas group by polling each frame: pointer callbacks keep hasFocus_ current,
 * Show() leaves a request, and onFrame acts on one or the other.
 */
#include "info/TriggerEventWhenClickOutsideUI.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace refit {

void TriggerEventWhenClickOutsideUI::bind(TypeBuilder<TriggerEventWhenClickOutsideUI>& t) {
    t.field("onClickOutsideUI", &TriggerEventWhenClickOutsideUI::onClickOutsideUI)
        .property("hasFocus", &TriggerEventWhenClickOutsideUI::hasFocus)
        .op("Show", &TriggerEventWhenClickOutsideUI::Show);
}

void TriggerEventWhenClickOutsideUI::onFirstFrame() {
    cv = Ref<CanvasGroup>(getComponent<CanvasGroup>());
}

void TriggerEventWhenClickOutsideUI::onFrame() {
    if (scheduleShow) {
        CanvasGroup& group = *cv;
        group.alpha = 1;
        group.blocksRaycasts = true;
        scheduleShow = false;
        // Returning here keeps a release in this same frame, such as the end of the click that
        // called Show(), from hiding the element at once.
        return;
    }
    // hasFocus_ starts false, so until the pointer first enters the element a release anywhere
    // counts as outside.
    if (!hasFocus_ && Input::of(world()).buttonReleased(0)) {
        CanvasGroup& group = *cv;
        group.alpha = 0;
        group.blocksRaycasts = false;
        logInfo("OUTSIDE OF MENU CLICK");
        // Fired last, with the group already hidden; a listener that calls Show() therefore brings
        // it back on a later frame.
        onClickOutsideUI.invoke();
    }
}

} // namespace refit
