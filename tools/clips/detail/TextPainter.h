#pragma once
// Draws text into an RGBA frame with FreeType: the title cards of the clips.

#include <cstdint>
#include <memory>
#include <string>

namespace refit::clips {

class TextPainter {
public:
    // Throws std::runtime_error naming the font file when it cannot be read.
    explicit TextPainter(const std::string& fontFile);
    ~TextPainter();
    // The width in pixels of one line of UTF-8 text at a pixel size.
    int width(const std::string& text, int pixels);
    // Draws one line with its baseline at y, starting at x (or centred on x), blended over the
    // frame with the colour's alpha.
    void draw(std::uint8_t* rgba, int frameWidth, int frameHeight, const std::string& text, int x,
              int y, int pixels, const std::uint8_t colour[4], bool centred = false);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace refit::clips
