/*
 * Turns a UTF-8 string into glyph rectangles placed in a box. It decodes the text, cuts it into
 * lines held as codepoint ranges, measures them, and then walks the lines again to place each
 * glyph by the alignment. Measuring and placing use the same advances and kerning, so an aligned
 * line fits its measured width.
 */
#include "platform/ui/toolkit/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace refit {

namespace {
struct Line {
    std::size_t begin, end; // into the codepoints, end excluded (trailing spaces dropped)
    float width;
};
} // namespace

TextLayout TextLayout::build(Font& font, std::string_view text, int pixelSize, Vec2 box,
                             TextAlignment alignment, bool wrap) {
    TextLayout out;
    std::u32string cps = decodeUtf8(text);
    Font::Metrics m = font.metrics(pixelSize);
    // A font that reports no line height falls back to the pixel size, so that lines do not fall
    // on each other.
    float lineHeight = m.lineHeight > 0 ? m.lineHeight : static_cast<float>(pixelSize);

    auto advance = [&](std::size_t i) {
        float a = font.glyph(cps[i], pixelSize).advance;
        if (i + 1 < cps.size())
            a += font.kerning(cps[i], cps[i + 1], pixelSize);
        return a;
    };
    auto widthOf = [&](std::size_t b, std::size_t e) {
        float w = 0;
        // The last glyph has no neighbour on its line, so it gets no kerning.
        for (std::size_t i = b; i < e; ++i)
            w += (i + 1 < e) ? advance(i) : font.glyph(cps[i], pixelSize).advance;
        return w;
    };

    // Break into lines.
    std::vector<Line> lines;
    std::size_t start = 0;
    auto push = [&](std::size_t b, std::size_t e) {
        while (e > b && cps[e - 1] == U' ')
            --e;
        lines.push_back({b, e, widthOf(b, e)});
    };
    // Runs once more at the end of the text: an empty text has one empty line, and "a\n" has two
    // lines.
    while (start <= cps.size()) {
        std::size_t nl = start;
        while (nl < cps.size() && cps[nl] != U'\n')
            ++nl;
        std::size_t b = start;
        if (wrap && box.x > 0) {
            while (b < nl) {
                float w = 0;
                std::size_t i = b, lastBreak = std::u32string::npos;
                for (; i < nl; ++i) {
                    if (cps[i] == U' ')
                        lastBreak = i;
                    float a = font.glyph(cps[i], pixelSize).advance;
                    // A space may hang over the edge, since trailing spaces are dropped, and i > b
                    // puts at least one character on each line, so a very narrow box still makes
                    // progress.
                    if (w + a > box.x && cps[i] != U' ' && i > b)
                        break;
                    w += a;
                }
                if (i >= nl) {
                    push(b, nl);
                    b = nl;
                    break;
                }
                std::size_t e =
                    (lastBreak != std::u32string::npos && lastBreak > b) ? lastBreak : i;
                push(b, e);
                b = e;
                while (b < nl && cps[b] == U' ')
                    ++b;
            }
            // An empty paragraph skips the loop above but still takes a line.
            if (b == start && b == nl)
                push(b, nl);
        } else {
            push(b, nl);
        }
        start = nl + 1;
    }

    out.lineCount = static_cast<int>(lines.size());
    float total = lineHeight * static_cast<float>(lines.size());
    float widest = 0;
    for (auto& l : lines)
        widest = std::max(widest, l.width);
    out.size = {widest, total};

    int a = static_cast<int>(alignment);
    // Index 5 gives column 2 and row 1: right, middle.
    int column = a % 3, row = a / 3;
    float top = row == 0 ? 0 : row == 1 ? (box.y - total) / 2 : box.y - total;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float x = column == 0 ? 0 : column == 1 ? (box.x - l.width) / 2 : box.x - l.width;
        x = std::round(x);
        float baseline = std::round(top + static_cast<float>(li) * lineHeight + m.ascender);
        for (std::size_t i = l.begin; i < l.end; ++i) {
            const Font::Glyph& g = font.glyph(cps[i], pixelSize);
            // Glyphs without a page draw nothing but still advance the pen.
            if (g.page >= 0) {
                PlacedGlyph p;
                p.min = {x + g.bearing.x, baseline + g.bearing.y};
                p.max = p.min + g.size;
                p.uvMin = g.uvMin;
                p.uvMax = g.uvMax;
                p.page = g.page;
                out.glyphs.push_back(p);
            }
            x += (i + 1 < l.end) ? advance(i) : g.advance;
        }
    }
    return out;
}

} // namespace refit
