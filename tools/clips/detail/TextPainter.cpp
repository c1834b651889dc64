/*
 * Renders text one glyph at a time with FreeType and blends it into the caller's frame. The font
 * face is shared by measuring and drawing, and each sets its pixel size anew, so calls with
 * different sizes can be mixed.
 */
#include "clips/detail/TextPainter.h"

#include "platform/core/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace refit::clips {

struct TextPainter::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face belongs to the library and has to go first. Either can be null if the constructor
    // threw.
    ~State() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

TextPainter::TextPainter(const std::string& fontFile) : s_(std::make_unique<State>()) {
    if (FT_Init_FreeType(&s_->library) != 0 ||
        FT_New_Face(s_->library, fontFile.c_str(), 0, &s_->face) != 0)
        throw std::runtime_error(fmt::format("{}: cannot read the font", fontFile));
}

TextPainter::~TextPainter() = default;

int TextPainter::width(const std::string& text, int pixels) {
    FT_Set_Pixel_Sizes(s_->face, 0, static_cast<FT_UInt>(pixels));
    long advance = 0;
    for (char32_t c : decodeUtf8(text))
        if (FT_Load_Char(s_->face, c, FT_LOAD_DEFAULT) == 0)
            advance += s_->face->glyph->advance.x;
    // Advances are in 64ths of a pixel, summed before rounding down: 1000 gives 15 pixels.
    return static_cast<int>(advance >> 6);
}

void TextPainter::draw(std::uint8_t* rgba, int frameWidth, int frameHeight, const std::string& text,
                       int x, int y, int pixels, const std::uint8_t colour[4], bool centred) {
    if (centred)
        x -= width(text, pixels) / 2;
    FT_Set_Pixel_Sizes(s_->face, 0, static_cast<FT_UInt>(pixels));
    long penX = static_cast<long>(x) << 6;
    for (char32_t c : decodeUtf8(text)) {
        // A character that can't be rendered is skipped and takes no room, just as in width.
        if (FT_Load_Char(s_->face, c, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = s_->face->glyph;
        int left = static_cast<int>(penX >> 6) + g->bitmap_left;
        // The bitmap's top is measured upwards from the baseline, while rows count downwards.
        int top = y - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                // Text may run over any edge; just the pixels inside are drawn.
                if (px < 0 || py < 0 || px >= frameWidth || py >= frameHeight)
                    continue;
                int coverage = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
                // Half coverage (128) with alpha 128 gives 64, about a quarter of the colour. The
                // frame's own alpha stays as it was.
                int a = coverage * colour[3] / 255;
                std::uint8_t* p = rgba + (static_cast<std::size_t>(py) * frameWidth + px) * 4;
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint8_t>((colour[k] * a + p[k] * (255 - a)) / 255);
            }
        penX += g->advance.x;
    }
}

} // namespace refit::clips
