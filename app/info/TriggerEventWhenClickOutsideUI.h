#pragma once
// A menu-like element that hides itself when the pointer is released anywhere outside it: it
// sets its canvas group's alpha to 0 and takes it out of hit tests, logs "OUTSIDE OF MENU
// CLICK" and fires onClickOutsideUI. Show() makes it visible and hit-testable again on the next
// frame, a frame in which no release is looked at.

#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"
#include "platform/ui/toolkit/CanvasGroup.h"

namespace refit {

class TriggerEventWhenClickOutsideUI : public Component {
    REFIT_TYPE(TriggerEventWhenClickOutsideUI, Component)

public:
    Signal<TriggerEventWhenClickOutsideUI> onClickOutsideUI;

    void Show() { scheduleShow = true; }
    bool hasFocus() const { return hasFocus_; }

    void onFirstFrame() override;
    void onFrame() override;
    void onPointerEntered() override { hasFocus_ = true; }
    void onPointerExited() override { hasFocus_ = false; }

private:
    bool hasFocus_ = false;
    Ref<CanvasGroup> cv;
    bool scheduleShow = false;
};

} // namespace refit
