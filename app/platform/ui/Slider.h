#pragma once
// A value between a minimum and a maximum. Assigning a value clamps it into the range (and
// rounds it to the nearest whole number when wholeNumbers is set); the value-changed listeners
// hear the new value only when the stored value changed.

#include "platform/scene/Signal.h"
#include "platform/ui/Selectable.h"

namespace refit {

class Slider : public Selectable {
    REFIT_TYPE(Slider, Selectable)

public:
    float value() const { return value_; }
    void setValue(float value);
    // Sets the value without calling the listeners.
    void setValueWithoutNotify(float value);
    float minValue() const { return min_; }
    void setMinValue(float v);
    float maxValue() const { return max_; }
    void setMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void setWholeNumbers(bool whole);
    // 0 at the minimum, 1 at the maximum.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    Signal<Slider, float> onValueChanged;

private:
    float constrain(float v) const;
    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    bool wholeNumbers_ = false;
};

} // namespace refit
