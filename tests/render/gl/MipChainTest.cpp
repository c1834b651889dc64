// The CPU mip chain stands in for the driver's glGenerateMipmap: every level it uploads has the
// driver's size and the driver's very texels, for even, odd, non-square and one-texel-wide
// pictures, so nothing drawn changes.

#include "render/RenderFixture.h"

#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/detail/Gl.h"
#include "platform/render/gl/detail/MipChain.h"

#include <cstdint>
#include <random>
#include <vector>

namespace refit::test {
namespace {

using detail::halveRgba8;

TEST(MipChain, HalvesByAveragingAndStopsAtOneTexel) {
    // 2x2 -> 1x1: across, then down, each halving rounded half up.
    const std::vector<std::uint8_t> square = {0, 10, 255, 255, 1, 20, 255, 255,
                                              0, 30, 0,   255, 2, 41, 0,   0};
    // Green goes across to (10 + 20 + 1) / 2 = 15 and (30 + 41 + 1) / 2 = 36, then down to (15 +
    // 36 + 1) / 2 = 26. One average over all four texels, 101 / 4, would round to 25, so this
    // value tells the two ways apart.
    EXPECT_EQ(halveRgba8(square, 2, 2), (std::vector<std::uint8_t>{1, 26, 128, 192}));
    // 4x1 -> 2x1: the short side stays one texel.
    const std::vector<std::uint8_t> row = {0,   0,   0,   0,   100, 100, 100, 100,
                                           200, 200, 200, 200, 255, 255, 255, 255};
    EXPECT_EQ(halveRgba8(row, 4, 1),
              (std::vector<std::uint8_t>{50, 50, 50, 50, 228, 228, 228, 228}));
    // An empty result, not another 1x1 picture, marks the end of the chain.
    EXPECT_TRUE(halveRgba8(std::vector<std::uint8_t>(4, 7), 1, 1).empty());
    // 3x1 -> 1x1 samples the middle texel's centre.
    const std::vector<std::uint8_t> three = {0, 0, 0, 0, 90, 90, 90, 90, 255, 255, 255, 255};
    // A plain average of the three would be 345 / 3 = 115; 90 shows that the outer texels carry no
    // weight.
    EXPECT_EQ(halveRgba8(three, 3, 1), (std::vector<std::uint8_t>{90, 90, 90, 90}));
}

class MipChainTest : public RenderTest {};

TEST_F(MipChainTest, EveryLevelMatchesTheDriversOwn) {
    GlDevice::instance(); // the context
    // The fixed seed gives the same bytes on each run, so a mismatch can be repeated.
    std::mt19937 random(15);
    struct Case {
        int width, height;
    };
    // Each side halves rounding down and stays at one: 13x7 goes to 6x3, 3x1 and 1x1.
    const Case cases[] = {{16, 16}, {64, 32}, {13, 7}, {1, 9}, {10, 1}, {33, 65}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(c.width) * c.height * 4);
        for (auto& v : picture)
            v = static_cast<std::uint8_t>(random());
        GLuint ours = 0, theirs = 0;
        glGenTextures(1, &ours);
        glGenTextures(1, &theirs);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, ours);
        detail::uploadWithMipChain(picture.data(), c.width, c.height);
        glBindTexture(GL_TEXTURE_2D, theirs);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        int levels = 0;
        // The loop has no bound of its own: it ends at the first level without an image, whose
        // width reads 0. The sizes start at 0 so that a query that writes nothing ends it too.
        for (int level = 0;; ++level) {
            GLint w[2] = {0, 0}, h[2] = {0, 0};
            std::vector<std::uint8_t> read[2];
            const GLuint ids[2] = {ours, theirs};
            for (int k = 0; k < 2; ++k) {
                glBindTexture(GL_TEXTURE_2D, ids[k]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w[k]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h[k]);
                read[k].resize(static_cast<std::size_t>(w[k]) * h[k] * 4);
                if (w[k] > 0)
                    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, read[k].data());
            }
            // Checked before the break, so a chain that is shorter than the other fails here
            // instead of ending the loop quietly.
            ASSERT_EQ(w[0], w[1]) << c.width << "x" << c.height << " level " << level;
            ASSERT_EQ(h[0], h[1]) << c.width << "x" << c.height << " level " << level;
            if (w[0] == 0)
                break;
            ++levels;
            EXPECT_TRUE(read[0] == read[1]) << c.width << "x" << c.height << " level " << level;
        }
        // Two chains that both stopped at the full-size picture would match above without a single
        // halving being compared.
        EXPECT_GT(levels, 1) << c.width << "x" << c.height;
        glDeleteTextures(1, &ours);
        glDeleteTextures(1, &theirs);
    }
}

} // namespace
} // namespace refit::test
