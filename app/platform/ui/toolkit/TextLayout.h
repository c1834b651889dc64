#pragma once
// Lays a text out in a box with a font: lines broken at newlines and, when wrapping, at spaces
// before the box's width (a word wider than the box is broken between characters), aligned
// horizontally and vertically as the alignment says. Text taller than the box overflows it
// (below, above or both ways as the vertical alignment says); a mask clips it.

#include "platform/ui/Text.h"
#include "platform/ui/toolkit/Font.h"

#include <string_view>
#include <vector>

namespace refit {

struct TextLayout {
    struct PlacedGlyph {
        Vec2 min{0}, max{0}; // relative to the box's top left, pixels
        Vec2 uvMin{0}, uvMax{0};
        int page = 0;
    };
    std::vector<PlacedGlyph> glyphs;
    int lineCount = 0;
    // The width of the widest line and the height of all lines.
    Vec2 size{0};

    static TextLayout build(Font& font, std::string_view text, int pixelSize, Vec2 box,
                            TextAlignment alignment, bool wrap);
};

} // namespace refit
