/*
 * Writes a slider's value and maximum into a text, following a format string. Each frame it finds
 * the slider and the text, fills in the format and assigns the result when it differs from what is
 * shown.
 */
#include "platform/ui/toolkit/SliderValueText.h"

#include "platform/core/Log.h"
#include "platform/scene/Value.h"

#include <fmt/format.h>

#include <cmath>

namespace refit {

void SliderValueText::bind(TypeBuilder<SliderValueText>& t) {
    t.field("slider", &SliderValueText::slider)
        .field("text", &SliderValueText::text)
        .field("format", &SliderValueText::format)
        .field("offset", &SliderValueText::offset);
}

Slider* SliderValueText::source() const {
    return slider ? slider.get() : getComponent<Slider>();
}

Text* SliderValueText::target() const {
    return text ? text.get() : getComponent<Text>();
}

std::string SliderValueText::formatted(float value, float max, bool wholeNumbers) const {
    auto number = [&](float v) {
        v += offset;
        // lround has no meaningful result for infinity or NaN, so these show as a dash.
        if (!std::isfinite(v))
            return std::string("-");
        if (wholeNumbers)
            return fmt::format("{}", static_cast<long long>(std::lround(v)));
        return fmt::format("{:.2f}", v);
    };
    std::string out;
    out.reserve(format.size() + 8);
    bool valueTaken = false;
    // Scans the format once from left to right, so inserted numbers are not searched for
    // placeholders; other characters, including unknown braces, are copied as they are.
    for (std::size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, "{}") == 0) {
            out += number(valueTaken ? max : value);
            valueTaken = true;
            i += 2;
        } else if (format.compare(i, 7, "{value}") == 0) {
            out += number(value);
            i += 7;
        } else if (format.compare(i, 5, "{max}") == 0) {
            out += number(max);
            i += 5;
        } else {
            out += format[i++];
        }
    }
    return out;
}

void SliderValueText::onFirstFrame() {
    onFrame();
}

void SliderValueText::onFrame() {
    Slider* s = source();
    Text* t = target();
    if (!s || !t) {
        if (!reported_)
            logError("{}: SliderValueText has no {} (none given and none on the object)",
                     objectPath(sceneObject()), s ? "text" : "slider");
        reported_ = true;
        return;
    }
    // Cleared once both are found, so that a later loss is reported again.
    reported_ = false;
    std::string shown = formatted(s->value(), s->maxValue(), s->wholeNumbers());
    // An unchanged text is left alone and not assigned every frame.
    if (t->text != shown)
        t->text = std::move(shown);
}

} // namespace refit
