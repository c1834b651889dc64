/*
 * Keeps an on/off state and announces its changes; the bound field and the SetIsOn operation share
 * one setter, so both notify.
 */
#include "platform/ui/Toggle.h"

namespace refit {

void Toggle::bind(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn, &Toggle::setIsOn)
        .field("onValueChanged", &Toggle::onValueChanged)
        .op("SetIsOn", &Toggle::setIsOn);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_)
        return;
    // Stored before the signal fires, so that a listener reading isOn() sees the new state.
    isOn_ = on;
    onValueChanged.invoke(on);
}

} // namespace refit
