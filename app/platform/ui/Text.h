#pragma once
// A UI text: the string, its size, alignment, wrapping and font. The UI toolkit lays it out.

#include "platform/ui/Graphic.h"

#include <string>

namespace refit {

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

    // For listeners: replaces the text (an empty string clears it).
    void SetText(std::string value) { text = std::move(value); }
};

} // namespace refit
