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
    auto be = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(width) + be(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + be(0);
}

} // namespace

TEST(ImageCodec, DecodesWhatItWritesAndRefusesOversizedOrBrokenImagesNamingTheFile) {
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
    EXPECT_FALSE(decodeImage(pngHeader(8192, 8192), problem));
    EXPECT_EQ(problem.kind, ImageProblem::Kind::Unreadable);
}

} // namespace refit::test
