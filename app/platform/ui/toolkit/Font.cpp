/*
 * Loads a scalable font through FreeType and turns characters into atlas bitmaps, measurements and
 * kerning. All calls share one face, so each sets the pixel size it needs before reading from it.
 * Glyphs and metrics are kept by clamped size; a glyph asked for the first time is rendered, given
 * a spot by place() and copied into a page.
 */
#include "platform/ui/toolkit/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace refit {

struct Font::Faces {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because closing the library also destroys its faces. The null checks
    // cover a load that stopped halfway.
    ~Faces() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

std::unique_ptr<Font> Font::load(const std::filesystem::path& file) {
    std::unique_ptr<Font> font(new Font());
    font->path_ = file.string();
    // Owned by the font before FreeType starts, so that a throw below releases whatever was
    // opened.
    font->ft_ = std::make_unique<Faces>();
    if (FT_Init_FreeType(&font->ft_->library) != 0)
        throw FontError("" + font->path_ + ": FreeType could not start");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw FontError("" + font->path_ + ": no such file");
    if (FT_New_Face(font->ft_->library, font->path_.c_str(), 0, &font->ft_->face) != 0)
        throw FontError("" + font->path_ + ": not a font FreeType can read");
    if (!FT_IS_SCALABLE(font->ft_->face))
        throw FontError("" + font->path_ + ": not a scalable font");
    return font;
}

// Defined here because the unique_ptr needs the complete Faces type to delete it.
Font::~Font() = default;

// currentSize_ starts at 0, which no clamped size equals, so the first call reaches FreeType.
void Font::setSize(int pixelSize) {
    if (pixelSize == currentSize_)
        return;
    FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

Font::Metrics Font::metrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto it = metrics_.find(pixelSize);
    if (it != metrics_.end())
        return it->second;
    setSize(pixelSize);
    const FT_Size_Metrics& m = ft_->face->size->metrics;
    Metrics out;
    // FreeType counts in 1/64 pixel, so 1184 becomes 18.5. Its descender is negative below the
    // baseline, hence the sign change in the next step.
    out.ascender = static_cast<float>(m.ascender) / 64.0f;
    out.descender = -static_cast<float>(m.descender) / 64.0f;
    out.lineHeight = static_cast<float>(m.height) / 64.0f;
    return metrics_[pixelSize] = out;
}

// Fills the last page in shelves, left to right and then downwards; width and height must be below
// PageSize. With shelfX_ at 500, a glyph 20 wide needs 521 of 512 pixels, so a new shelf opens
// below the tallest glyph of the current one. If the height does not fit either, a new page starts
// at its corner.
std::pair<int, Vec2> Font::place(int width, int height) {
    const int pad = 1;
    if (pages_.empty() || shelfX_ + width + pad > PageSize) {
        shelfX_ = 0;
        shelfY_ += shelfHeight_ + pad;
        shelfHeight_ = 0;
    }
    if (pages_.empty() || shelfY_ + height + pad > PageSize) {
        pages_.push_back(std::make_shared<Texture>(PageSize, PageSize));
        shelfX_ = shelfY_ = shelfHeight_ = 0;
    }
    Vec2 at(static_cast<float>(shelfX_), static_cast<float>(shelfY_));
    shelfX_ += width + pad;
    shelfHeight_ = std::max(shelfHeight_, height);
    return {static_cast<int>(pages_.size()) - 1, at};
}

// The returned reference stays valid as more glyphs are added, since a std::map does not move its
// entries.
const Font::Glyph& Font::glyph(char32_t codepoint, int pixelSize) {
    // Clamped before the key is built, so that sizes 600 and 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(codepoint, pixelSize);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end())
        return it->second;
    setSize(pixelSize);
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(ft_->face, codepoint);
    // A character the font lacks is drawn as U+FFFD; if that is absent too, index 0 selects the
    // font's own missing-glyph shape.
    if (index == 0 && codepoint != U'\uFFFD')
        index = FT_Get_Char_Index(ft_->face, U'\uFFFD');
    // A glyph that fails here is still stored, with no page and no advance, so it is not tried
    // again.
    if (FT_Load_Glyph(ft_->face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(ft_->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        FT_GlyphSlot slot = ft_->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // Set before the bitmap is checked, so that a space still moves the pen.
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // Glyphs larger than a page are not drawn (sizes are capped well below that).
        if (w > 0 && h > 0 && w < PageSize && h < PageSize) {
            auto [page, at] = place(w, h);
            auto& pixels = pages_[static_cast<std::size_t>(page)]->editPixels();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // One coverage byte per pixel; rows lie pitch bytes apart, which may be more
                    // than the width.
                    std::uint8_t c = bm.buffer[y * bm.pitch + x];
                    // Four bytes per pixel: x 3, y 2 on the page gives (2 * 512 + 3) * 4 = 4108.
                    std::size_t o =
                        (static_cast<std::size_t>(at.y + static_cast<float>(y)) * PageSize +
                         static_cast<std::size_t>(at.x + static_cast<float>(x))) *
                        4;
                    pixels[o] = pixels[o + 1] = pixels[o + 2] = pixels[o + 3] = c;
                }
            g.page = page;
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            // FreeType measures bitmap_top upwards from the baseline, while y runs down here.
            g.bearing = {static_cast<float>(slot->bitmap_left),
                         -static_cast<float>(slot->bitmap_top)};
            g.uvMin = at / static_cast<float>(PageSize);
            g.uvMax = (at + g.size) / static_cast<float>(PageSize);
        }
    }
    return glyphs_[key] = g;
}

float Font::kerning(char32_t left, char32_t right, int pixelSize) {
    if (!FT_HAS_KERNING(ft_->face))
        return 0;
    // The kerning distance is scaled to the face's current size, so the size must be set first.
    setSize(std::clamp(pixelSize, 1, 512));
    FT_Vector k{};
    FT_Get_Kerning(ft_->face, FT_Get_Char_Index(ft_->face, left),
                   FT_Get_Char_Index(ft_->face, right), FT_KERNING_DEFAULT, &k);
    return static_cast<float>(k.x) / 64.0f;
}

} // namespace refit
