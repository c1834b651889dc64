/*
 * Checks text on its way from bytes to drawn quads: UTF-8 decoding, font loading, line layout,
 * glyph pixels and the Text component's fallback font. The layout tests share one font, loaded
 * once for the suite, and mostly measure one layout against another, so they depend little on the
 * font's exact metrics. The component test needs a world: it steps frames, then reads the log and
 * the draw list.
 */
#include "UiFixture.h"

#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/TextLayout.h"

#include <fstream>

namespace refit::test {
namespace {

// The layout tests need this file on the machine, since Font::load throws for a path that does not
// exist.
const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextLayoutTest : public ::testing::Test {
protected:
    // release() gives up the loaded font's ownership to the static pointer, so TearDownTestSuite
    // has to delete it.
    static void SetUpTestSuite() { font = Font::load(DejaVu).release(); }
    static void TearDownTestSuite() { delete font; }
    static Font* font;
};
Font* TextLayoutTest::font = nullptr;

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidth) {
    TextLayout one =
        TextLayout::build(*font, "flint", 20, {1000, 100}, TextAlignment::UpperLeft, true);
    // One word's width serves as the unit for the boxes below. At 2.5 words, two words and the
    // space between them fit but a third does not, so four words take two lines.
    float word = one.size.x;
    std::string text = "flint flint flint flint";
    TextLayout wide =
        TextLayout::build(*font, text, 20, {1000, 100}, TextAlignment::UpperLeft, true);
    TextLayout narrow =
        TextLayout::build(*font, text, 20, {word * 2.5f, 100}, TextAlignment::UpperLeft, true);
    TextLayout unwrapped =
        TextLayout::build(*font, text, 20, {word * 2.5f, 100}, TextAlignment::UpperLeft, false);
    EXPECT_EQ(wide.lineCount, 1);
    EXPECT_EQ(narrow.lineCount, 2);
    EXPECT_LE(narrow.size.x, word * 2.5f);
    EXPECT_EQ(unwrapped.lineCount, 1);
    EXPECT_NEAR(narrow.size.y, 2 * one.size.y, 0.5f);
    EXPECT_EQ(narrow.glyphs.size(), 20u); // spaces draw nothing
}

TEST_F(TextLayoutTest, BreaksAWordWiderThanTheBoxAndKeepsNewlines) {
    TextLayout l = TextLayout::build(*font, "aaaaaaaaaaaaaaaaaaaa", 20, {40, 100},
                                     TextAlignment::UpperLeft, true);
    // With no space to wrap at, the word has to be split between letters. The glyph limit below
    // allows one unit beyond the box's 40.
    EXPECT_GT(l.lineCount, 2);
    for (auto& g : l.glyphs)
        EXPECT_LE(g.max.x, 41.0f);
    TextLayout lines =
        TextLayout::build(*font, "a\n\nb\n", 20, {400, 100}, TextAlignment::UpperLeft, true);
    // Empty lines count, also the one after the last newline: "a", "", "b" and "" make four.
    EXPECT_EQ(lines.lineCount, 4);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheBox) {
    Vec2 box(400, 200);
    // The upper-left layout is the reference, its block starting at the box's own corner. A block
    // 50 wide would move by (400 - 50) / 2 = 175 when centred.
    TextLayout left = TextLayout::build(*font, "Silex", 20, box, TextAlignment::UpperLeft, true);
    float w = left.size.x, h = left.size.y;
    struct Case {
        TextAlignment alignment;
        Vec2 offset; // of the block's top left from the box's
    };
    const Case cases[] = {
        {TextAlignment::UpperCenter, {(box.x - w) / 2, 0}},
        {TextAlignment::UpperRight, {box.x - w, 0}},
        {TextAlignment::MiddleLeft, {0, (box.y - h) / 2}},
        {TextAlignment::LowerRight, {box.x - w, box.y - h}},
    };
    for (const Case& k : cases) {
        TextLayout l = TextLayout::build(*font, "Silex", 20, box, k.alignment, true);
        ASSERT_EQ(l.glyphs.size(), left.glyphs.size());
        // Comparing the same glyph in both layouts cancels its own inset from the block's corner,
        // leaving just the block's shift.
        Vec2 moved = l.glyphs[0].min - left.glyphs[0].min;
        EXPECT_NEAR(moved.x, k.offset.x, 1.0f) << static_cast<int>(k.alignment);
        EXPECT_NEAR(moved.y, k.offset.y, 1.0f) << static_cast<int>(k.alignment);
    }
}

TEST_F(TextLayoutTest, GlyphsAreRasterisedIntoTheAtlas) {
    TextLayout l = TextLayout::build(*font, "É", 40, {100, 100}, TextAlignment::UpperLeft, true);
    // The letter is two bytes in UTF-8 but must come out as one glyph.
    ASSERT_EQ(l.glyphs.size(), 1u);
    const auto& g = l.glyphs[0];
    const Texture& page = *font->pages().at(static_cast<std::size_t>(g.page));
    int covered = 0;
    // The uv corners are fractions of a square page, so multiplying by PageSize gives texel
    // bounds.
    int x0 = static_cast<int>(g.uvMin.x * Font::PageSize),
        x1 = static_cast<int>(g.uvMax.x * Font::PageSize);
    int y0 = static_cast<int>(g.uvMin.y * Font::PageSize),
        y1 = static_cast<int>(g.uvMax.y * Font::PageSize);
    // Texels are four bytes each, in rows of PageSize. The first byte is read, and the texel
    // counts as covered above 128.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            covered += page.pixels()[(static_cast<std::size_t>(y) * Font::PageSize + x) * 4] > 128;
    EXPECT_GT(covered, 50);
    // The accent sits above the capital's height: the glyph is taller than wide-ish letters.
    EXPECT_GT(g.max.y - g.min.y, 30.0f);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    // Malformed input costs one U+FFFD per rejected byte: the overlong pair gives two, the
    // surrogate's three bytes give three. A valid byte after a broken lead is kept, as the "("
    // shows.
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},                     // cut short
        {"\xC3(", U"\uFFFD("},                   // bad continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xFF", U"\uFFFD"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(decodeUtf8(k.in), k.out) << k.in;
}

TEST(FontLoad, RefusesMissingAndBrokenFilesByName) {
    EXPECT_THROW(
        {
            try {
                Font::load("/nonexistent/font.ttf");
            } catch (const FontError& e) {
                EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos);
                // Thrown again so that EXPECT_THROW sees the exception; the inner catch is there
                // just to look at the message.
                throw;
            }
        },
        FontError);
    std::string broken = ::testing::TempDir() + "broken.ttf";
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the font is loaded.
    std::ofstream(broken) << "not a font";
    EXPECT_THROW(Font::load(broken), FontError);
}

class TextFontTest : public UiTest {};

TEST_F(TextFontTest, AnUnusableFontIsReportedOnceAndTheDefaultUsed) {
    SceneObject& c = canvas("Canvas");
    SceneObject& o = box("Label", c, {0, 0}, {200, 50});
    Text& text = o.addComponent<Text>();
    text.text = "Silex";
    text.font = "fonts/missing.ttf";
    stepFrames(3);
    auto errors = logTexts(LogLevel::Error);
    // One error after three frames: the failed font is not reported again each frame. The
    // assertion also guards the errors[0] below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("fonts/missing.ttf"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Canvas/Label"), std::string::npos) << errors[0];
    // One quad for each letter of "Silex", so the label is still drawn despite the missing font.
    EXPECT_EQ(ui().drawList().quads.size(), 5u);

    clearLog();
    text.font = "../outside.ttf"; // outside the assets folder
    step();
    // A different unusable path is reported afresh, although this same label has already had an
    // error.
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
}

} // namespace
} // namespace refit::test
