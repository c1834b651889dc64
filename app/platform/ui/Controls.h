#pragma once
// The basic UI controls as scene components with their state and signals: buttons, sliders,
// toggles, texts and raw images. Layout, drawing and pointer events come with the UI toolkit;
// these hold what the exhibit's components read and write.

#include "platform/render/Texture.h"
#include "platform/scene/Signal.h"
#include "platform/ui/Image.h"

#include <memory>
#include <string>

namespace refit {

// A control that can be switched off for the pointer.
class Selectable : public Component {
    REFIT_TYPE(Selectable, Component)

public:
    bool interactable = true;
};

class Button : public Selectable {
    REFIT_TYPE(Button, Selectable)

public:
    Signal<Button> onClick;
    // What a press and release on the button does: fires onClick when interactable.
    void Click();
};

// A value between a minimum and a maximum. Assigning a value clamps it into the range (and
// rounds it to the nearest whole number when wholeNumbers is set); the value-changed listeners
// hear the new value only when the stored value changed.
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

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
    REFIT_TYPE(Text, Graphic)

public:
    std::string text;
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    // Asset path of the font; empty uses the default font.
    std::string font;
};

// Shows a texture as is, such as a video frame.
class RawImage : public Graphic {
    REFIT_TYPE(RawImage, Graphic)

public:
    std::shared_ptr<Texture> texture;
};

} // namespace refit
