/*
 * Copies the toggle's state into the colours and wording of the control on each frame; nothing is
 * remembered between frames, so a change to the toggle or to one of the colour and text fields
 * shows at the next one.
 */
#include "platform/videoui/CaptionToggle.h"

#include "platform/scene/Reflection.h"

namespace refit {

void CaptionToggle::bind(TypeBuilder<CaptionToggle>& t) {
    t.field("toggle", &CaptionToggle::toggle)
        .field("face", &CaptionToggle::face)
        .field("label", &CaptionToggle::label)
        .field("onText", &CaptionToggle::onText)
        .field("offText", &CaptionToggle::offText)
        .field("onFaceColor", &CaptionToggle::onFaceColor)
        .field("offFaceColor", &CaptionToggle::offFaceColor)
        .field("onLabelColor", &CaptionToggle::onLabelColor)
        .field("offLabelColor", &CaptionToggle::offLabelColor);
}

void CaptionToggle::onFrame() {
    const Toggle* t = toggle ? toggle.get() : getComponent<Toggle>();
    // Without a toggle the face and label keep their last look.
    if (!t)
        return;
    const bool on = t->isOn();
    if (face)
        face->setColor(on ? onFaceColor : offFaceColor);
    if (label) {
        label->text = on ? onText : offText;
        label->setColor(on ? onLabelColor : offLabelColor);
    }
}

} // namespace refit
