/*
 * Round-trips small images through the PNG and JPEG encoders and feeds the decoder bytes it must
 * refuse. decodeTexture reports a refusal by throwing an AssetError whose text starts with the
 * given name, while decodeImage gives a false result and fills in an ImageProblem. The broken
 * inputs are assembled in memory from pngHeader plus a few chunk bytes.
 */
#include "platform/render/ImageCodec.h"

#include "platform/assets/AssetStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace refit::test {

namespace {

// A PNG signature and header that claim a size, with no pixel data: enough for the size check.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    // High byte first, as PNG stores numbers: 9000 is 0x2328 and becomes the bytes 00 00 23 28.
    auto be = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. 13 counts the
    // header's data, 4 + 4 + 5 bytes. The checksum is left zero, so the messages expected below
    // need a decoder that gets past it.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(width) + be(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + be(0);
}

} // namespace

TEST(ImageCodec, DecodesWhatItWritesAndRefusesOversizedOrBrokenImagesNamingTheFile) {
    // Four RGBA pixels. The last has a colour under alpha 0, so the exact comparison also fails if
    // hidden colour is dropped or multiplied by alpha.
    const std::uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 9, 9, 0};
    auto file = std::filesystem::temp_directory_path() / "refit-codec-test.png";
    writePng(file.string(), 2, 2, px);
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(file);
    auto texture = decodeTexture(bytes, "textures/four.png");
    ASSERT_EQ(texture->width(), 2);
    ASSERT_EQ(texture->height(), 2);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(px), std::end(px)), texture->pixels());

    struct Case {
        std::string bytes;
        std::string message;
    };
    // The limit is 8192 x 8192 = 67108864 pixels, and 8193 x 8192 exceeds it by a single column.
    const Case cases[] = {
        {pngHeader(9000, 9000),
         "textures/big.png: 9000x9000 pixels is too large (at most 67108864 "
         "pixels)"},
        {pngHeader(8193, 8192),
         "textures/big.png: 8193x8192 pixels is too large (at most 67108864 "
         "pixels)"},
        {"not an image", "textures/big.png: not a readable image (unknown image "
                         "type)"},
        {"", "textures/big.png: not a readable image (the file is empty)"},
        // A few bytes declaring a chunk of 1.4 GB: refused before anything is reserved for it.
        {pngHeader(4, 4) + std::string("\x55\x41\x44\x49IDATxx", 10),
         "textures/big.png: not a readable image (a chunk runs past the end of "
         "the file)"},
        {pngHeader(4, 4) + std::string("\0\0\0\0IDAT\0\0\0\0", 12),
         "textures/big.png: not a readable image (an empty image data chunk)"},
    };
    for (const auto& c : cases) {
        try {
            decodeTexture(c.bytes, "textures/big.png");
            ADD_FAILURE() << "decoded: " << c.message;
        } catch (const AssetError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The limit itself is allowed: the size check passes and the (absent) pixels fail.
    ImageProblem problem;
    // Unreadable, not too large, is what shows that the size was accepted.
    EXPECT_FALSE(decodeImage(pngHeader(8192, 8192), problem));
    EXPECT_EQ(problem.kind, ImageProblem::Kind::Unreadable);
}

TEST(ImageCodec, EncodesGreyAndColourPixelsThatDecodeBack) {
    // A 16 x 8 gradient: PNG gives it back exactly, JPEG within a few levels.
    const int w = 16, h = 8;
    for (int channels : {1, 3, 4}) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * channels));
        // The largest value is 40 + 15 * 8 + 3 * 20 = 220, so no byte wraps. With three channels,
        // i = 17 is channel 2 of pixel 5: 40 + 40 + 40 = 120.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<std::uint8_t>(40 + (i / channels) % w * 8 + i % channels * 20);
        // The decoder returns RGBA whatever was encoded: grey repeats in all three colours, and a
        // missing alpha reads as 255.
        auto expectedRgba = [&](std::size_t pixel, int c) -> int {
            if (channels == 1)
                return c == 3 ? 255 : px[pixel];
            if (c == 3)
                return channels == 4 ? px[pixel * 4 + 3] : 255;
            return px[pixel * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        };
        struct Case {
            std::string bytes;
            int tolerance;
        };
        // The tolerance also tells the formats apart below: 0 means PNG, whose alpha is compared
        // too.
        const Case cases[] = {{encodePng(w, h, channels, px.data()), 0},
                              {encodeJpeg(w, h, channels, px.data(), 95), 6}};
        for (const Case& c : cases) {
            ImageProblem problem;
            auto image = decodeImage(c.bytes, problem);
            ASSERT_TRUE(image) << channels << " channels: " << problem.reason;
            ASSERT_EQ(image->width, w);
            ASSERT_EQ(image->height, h);
            int worst = 0;
            for (std::size_t p = 0; p < static_cast<std::size_t>(w * h); ++p)
                // JPEG keeps no alpha: only the colour is compared there.
                for (int k = 0; k < (c.tolerance ? 3 : 4); ++k)
                    worst =
                        std::max(worst, std::abs(image->rgba[p * 4 + static_cast<std::size_t>(k)] -
                                                 expectedRgba(p, k)));
            EXPECT_LE(worst, c.tolerance) << channels << " channels";
        }
    }
    const std::uint8_t one[4] = {};
    EXPECT_THROW(encodePng(0, 4, 3, one), std::runtime_error);
    // Five channels would need five bytes and the array has four, so the encoder must refuse
    // before it reads a pixel.
    EXPECT_THROW(encodeJpeg(1, 1, 5, one, 90), std::runtime_error);
}

} // namespace refit::test
