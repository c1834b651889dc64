#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace refit {

void Slider::bind(TypeBuilder<Slider>& t) {
    // Range first, so that scene data sets the value inside the authored range.
    t.field("minValue", &Slider::minValue, &Slider::setMinValue)
        .field("maxValue", &Slider::maxValue, &Slider::setMaxValue)
        .field("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers)
        .field("value", &Slider::value, &Slider::setValueWithoutNotify)
        .property("normalizedValue", &Slider::normalizedValue)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::setValue);
}

float Slider::constrain(float v) const {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_)
        v = std::round(v);
    return v;
}

void Slider::setValue(float value) {
    float v = constrain(value);
    if (v == value_)
        return;
    value_ = v;
    onValueChanged.invoke(v);
}

void Slider::setValueWithoutNotify(float value) {
    value_ = constrain(value);
}

// Changing the range keeps the value inside it without calling the listeners: scene data sets
// the range while the scene is being built, before anyone listens.
void Slider::setMinValue(float v) {
    min_ = v;
    value_ = constrain(value_);
}

void Slider::setMaxValue(float v) {
    max_ = v;
    value_ = constrain(value_);
}

void Slider::setWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    value_ = constrain(value_);
}

float Slider::normalizedValue() const {
    return max_ == min_ ? 0.0f : (value_ - min_) / (max_ - min_);
}

void Slider::setNormalizedValue(float t) {
    setValue(min_ + (max_ - min_) * t);
}

} // namespace refit
