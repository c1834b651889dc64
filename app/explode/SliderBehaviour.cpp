/*
 * Forwards button operations to the slider on the same object. onFirstFrame fetches that slider,
 * so it must run before an operation is called. Next and Previous move by exactly 1 in the
 * slider's own units, for example from 3 to 4.
 */
#include "explode/SliderBehaviour.h"

namespace refit {

void SliderBehaviour::bind(TypeBuilder<SliderBehaviour>& t) {
    t.op("SetMaxValue", &SliderBehaviour::SetMaxValue)
        .op("SetMinValue", &SliderBehaviour::SetMinValue)
        .op("SetValue", &SliderBehaviour::SetValue)
        .op("Next", &SliderBehaviour::Next)
        .op("Previous", &SliderBehaviour::Previous)
        .requiresComponent<Slider>();
}

void SliderBehaviour::onFirstFrame() {
    slider = getComponent<Slider>();
}

void SliderBehaviour::SetMaxValue() {
    slider->setValue(slider->maxValue());
}

void SliderBehaviour::SetMinValue() {
    slider->setValue(slider->minValue());
}

void SliderBehaviour::SetValue(int value) {
    slider->setValue(static_cast<float>(value));
}

void SliderBehaviour::Next() {
    slider->setValue(slider->value() + 1);
}

void SliderBehaviour::Previous() {
    slider->setValue(slider->value() - 1);
}

} // namespace refit
