#pragma once
// A toggle: an on/off state and the signal that hears it change.

#include "platform/scene/Signal.h"
#include "platform/ui/Selectable.h"

namespace refit {

class Toggle : public Selectable {
    REFIT_TYPE(Toggle, Selectable)

public:
    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the state changes.
    void setIsOn(bool on);
    void Toggled() { setIsOn(!isOn_); }
    Signal<Toggle, bool> onValueChanged;

private:
    bool isOn_ = true;
};

} // namespace refit
