#pragma once
// Shows a slider's value in a text: the format with "{value}" and "{max}" replaced by the
// slider's value and maximum, each plus offset (a bare "{}" is the value the first time and the
// maximum after, as string tables write it: "{} of {}"), in whole numbers for a whole-number slider
// (a -1 .. 102 slider with offset 1 and the format "{value} of {max}" reads "3 of 103" at 2). The
// text follows the slider every frame, whichever way the value was set. A format may name a
// string-table key ("@string:...") like any scene text.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <string>

namespace refit {

class SliderValueText : public Component {
    REFIT_TYPE(SliderValueText, Component)

public:
    // The slider shown; when empty, the Slider on this object.
    Ref<Slider> slider;
    // Where the value is written; when empty, the Text on this object.
    Ref<Text> text;
    std::string format = "{value}";
    float offset = 0;

    // The format filled in for a value and a maximum.
    std::string formatted(float value, float max, bool wholeNumbers) const;

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    Slider* source() const;
    Text* target() const;
    // A missing slider or text is reported once, not every frame.
    bool reported_ = false;
};

} // namespace refit
