#pragma once
// Step, end and value operations on the UI slider of its own object, for the buttons around it.
// Every operation assigns through the slider, so the value-changed listeners hear only real
// changes, clamped and snapped as the slider shows them.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Slider.h"

namespace refit {

class SliderBehaviour : public Component {
    REFIT_TYPE(SliderBehaviour, Component)

public:
    void onFirstFrame() override;

    void SetMaxValue();
    void SetMinValue();
    void SetValue(int value);
    void Next();
    void Previous();

private:
    Ref<Slider> slider;
};

} // namespace refit
