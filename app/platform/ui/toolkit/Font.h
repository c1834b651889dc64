#pragma once
// A font face read with FreeType, with its glyphs rasterised on first use into atlas pages:
// textures whose every channel holds the glyph coverage (drawn as alpha textures). Sizes are in
// pixels. Not copyable; the UI system keeps one per font file.

#include "platform/core/Utf8.h"
#include "platform/math/Types.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Font {
public:
    struct Glyph {
        int page = -1; // -1: nothing to draw (a space)
        Vec2 uvMin{0}, uvMax{0};
        Vec2 size{0};    // bitmap size, pixels
        Vec2 bearing{0}; // from the pen on the baseline to the bitmap's top left (y down)
        float advance = 0;
    };
    struct Metrics {
        float ascender = 0;  // above the baseline, positive
        float descender = 0; // below the baseline, positive
        float lineHeight = 0;
    };

    // Throws FontError naming the file when it is missing or not a font.
    static std::unique_ptr<Font> load(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Pixel sizes are clamped to 1..512.
    const Glyph& glyph(char32_t codepoint, int pixelSize);
    float kerning(char32_t left, char32_t right, int pixelSize);
    Metrics metrics(int pixelSize);
    const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }
    const std::string& path() const { return path_; }

    static constexpr int PageSize = 512;

private:
    Font() = default;
    void setSize(int pixelSize);
    std::pair<int, Vec2> place(int width, int height);

    struct Faces;
    std::unique_ptr<Faces> ft_;
    std::string path_;
    int currentSize_ = 0;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::map<int, Metrics> metrics_;
    std::vector<std::shared_ptr<Texture>> pages_;
    // Shelf packing on the last page.
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

} // namespace refit
