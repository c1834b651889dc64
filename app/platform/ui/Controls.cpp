/*
 * Binds the controls' fields and operations to scene data and implements their state changes.
 * Slider and Toggle store the new state first and then call their listeners, and they stay silent
 * when nothing changed. Every slider write goes through constrain().
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>

namespace refit {

void Selectable::bind(TypeBuilder<Selectable>& t) {
    t.field("interactable", &Selectable::interactable);
}

void Button::bind(TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick).op("Click", &Button::Click);
}

void Button::Click() {
    if (interactable && isActiveAndEnabled())
        onClick.invoke();
}

// Loading a value uses the silent setter, while the SetValue operation notifies.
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

// Accepts a reversed range by ordering the ends first, since std::clamp requires low <= high. In
// 0..10 with whole numbers, 12 gives 10 and 3.6 gives 4.
float Slider::constrain(float v) const {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_)
        v = std::round(v);
    return v;
}

void Slider::setValue(float value) {
    float v = constrain(value);
    // Compared after constraining: at a maximum of 1, setting 5 changes nothing and calls no one.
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

// Rounds the present value at once, without notifying.
void Slider::setWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    value_ = constrain(value_);
}

// An empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const {
    return max_ == min_ ? 0.0f : (value_ - min_) / (max_ - min_);
}

// Goes through setValue(), so it clamps, rounds and notifies: in 10..20, 0.25 gives 12.5, or 13
// with whole numbers.
void Slider::setNormalizedValue(float t) {
    setValue(min_ + (max_ - min_) * t);
}

void Toggle::bind(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn, &Toggle::setIsOn)
        .field("onValueChanged", &Toggle::onValueChanged)
        .op("SetIsOn", &Toggle::setIsOn);
}

void Toggle::setIsOn(bool on) {
    // This also ends the cycle when two toggles set each other from their listeners.
    if (on == isOn_)
        return;
    isOn_ = on;
    onValueChanged.invoke(on);
}

// Registers the alignment names in the same chain, ahead of the field that uses them.
void Text::bind(TypeBuilder<Text>& t) {
    t.enumeration<TextAlignment>({{"UpperLeft", TextAlignment::UpperLeft},
                                  {"UpperCenter", TextAlignment::UpperCenter},
                                  {"UpperRight", TextAlignment::UpperRight},
                                  {"MiddleLeft", TextAlignment::MiddleLeft},
                                  {"MiddleCenter", TextAlignment::MiddleCenter},
                                  {"MiddleRight", TextAlignment::MiddleRight},
                                  {"LowerLeft", TextAlignment::LowerLeft},
                                  {"LowerCenter", TextAlignment::LowerCenter},
                                  {"LowerRight", TextAlignment::LowerRight}})
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("font", &Text::font);
}

void RawImage::bind(TypeBuilder<RawImage>& t) {
    t.field("texture", &RawImage::texture);
}

} // namespace refit
