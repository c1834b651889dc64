/*
 * Converts between PNG or JPEG bytes and 8-bit pixels in memory, using the stb libraries. Decoding
 * goes through decodeImage(), which checks the chunks and the declared size before any pixels are
 * decoded and reports failures through an ImageProblem; decodeTexture() turns those into
 * AssetErrors that name the file. Encoding checks the dimensions first, collects the output in a
 * string through appendTo(), and throws on failure.
 */
#include "platform/render/ImageCodec.h"

#include "platform/assets/AssetStore.h"

// Our own copies of the decoder and encoder, with internal linkage so that they
// never clash with another module's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace refit {

namespace {
// The decoder reserves memory for a PNG chunk by the length the chunk declares, before reading it:
// a 130-byte file declaring a 1.4 GB chunk took 2 GB. Chunks that run past the end of the file, and
// empty image-data chunks (whose unallocated buffer the decoder hands to memcpy), are refused
// first. Nullptr when the chunks are sound or the bytes are no PNG.
const char* damagedPng(std::string_view bytes) {
    static constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.substr(0, Signature.size()) != Signature)
        return nullptr;
    std::size_t at = Signature.size();
    // A chunk starts with a 4-byte length and a 4-byte type; fewer than 8 bytes left over end the
    // walk without a complaint.
    while (at + 8 <= bytes.size()) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // The length is stored high byte first: 00 00 01 02 gives 258. Widening each byte before
        // the shift keeps a high first byte from overflowing int.
        std::size_t length = (std::size_t{b[0]} << 24) | (std::size_t{b[1]} << 16) |
                             (std::size_t{b[2]} << 8) | std::size_t{b[3]};
        std::string_view type = bytes.substr(at + 4, 4);
        // The loop condition keeps this subtraction from going below zero, and at + 8 + length is
        // never formed, so a huge length can't wrap round where size_t is 32 bits.
        if (length > bytes.size() - at - 8)
            return "a chunk runs past the end of the file";
        if (type == "IDAT" && length == 0)
            return "an empty image data chunk";
        if (type == "IEND")
            break;
        // 12 is the length, the type and the 4-byte checksum after the data: a 13-byte chunk at 8
        // puts the next one at 33. If the checksum is cut off, at passes the end and the loop
        // stops.
        at += 12 + length;
    }
    return nullptr;
}
} // namespace

std::optional<DecodedImage> decodeImage(std::string_view bytes, ImageProblem& problem) {
    problem = {};
    // Empty input leaves problem in its reset state, with no reason set.
    if (bytes.empty())
        return std::nullopt;
    // The decoder takes the length as an int, so larger input must be refused before the cast
    // below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        problem.kind = ImageProblem::Kind::Unreadable;
        problem.reason = "the file is too large";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // Call it right after the decoder call that failed, since it reads the decoder's latest
    // failure reason.
    auto unreadable = [&] {
        problem.kind = ImageProblem::Kind::Unreadable;
        problem.reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        return std::nullopt;
    };
    if (const char* damage = damagedPng(bytes)) {
        problem.kind = ImageProblem::Kind::Unreadable;
        problem.reason = damage;
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the dimensions, so the pixel limit is applied before memory for the pixels is
    // reserved.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels))
        return unreadable();
    // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion, which an int can't hold.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > MaxImagePixels) {
        problem.kind = ImageProblem::Kind::TooLarge;
        problem.width = w;
        problem.height = h;
        return std::nullopt;
    }
    // The final 4 asks for RGBA whatever the file stores; channels still receives the file's own
    // count, so the copy below multiplies by 4 instead.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels)
        return unreadable();
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels,
                      pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

std::shared_ptr<Texture> decodeTexture(std::string_view bytes, const std::string& file) {
    ImageProblem problem;
    auto image = decodeImage(bytes, problem);
    if (!image) {
        // Each case throws, so the code after the switch can rely on image holding a value.
        switch (problem.kind) {
        case ImageProblem::Kind::NoData:
            throw AssetError(
                fmt::format("{}: not a readable image (the file is empty)", file));
        case ImageProblem::Kind::Unreadable:
            throw AssetError(fmt::format("{}: not a readable image ({})", file,
                                         problem.reason));
        case ImageProblem::Kind::TooLarge:
            throw AssetError(
                fmt::format("{}: {}x{} pixels is too large (at most {} pixels)",
                            file, problem.width, problem.height, MaxImagePixels));
        }
    }
    auto texture = std::make_shared<Texture>(image->width, image->height);
    texture->editPixels() = std::move(image->rgba);
    texture->setReleaseAfterUpload(true); // drawn, never read back on the CPU
    return texture;
}

namespace {
// The encoder may deliver its output in several pieces; appending keeps them in order. context is
// the std::string passed beside this function.
void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

void checkEncodable(const char* what, int width, int height, int channels) {
    // The signs are tested before the product, as two negative sizes would multiply to a positive
    // count.
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        static_cast<std::int64_t>(width) * height > MaxImagePixels)
        throw std::runtime_error(fmt::format("{}: cannot encode {}x{} pixels of {} channels", what,
                                             width, height, channels));
}
} // namespace

std::string encodePng(int width, int height, int channels, const std::uint8_t* pixels) {
    checkEncodable("PNG", width, height, channels);
    std::string encoded;
    // The last argument is the bytes from one row to the next. Rows must be packed without
    // padding: 5 pixels of 3 channels take 15 bytes.
    if (!stbi_write_png_to_func(appendTo, &encoded, width, height, channels, pixels,
                                width * channels))
        throw std::runtime_error("PNG: encoding failed");
    return encoded;
}

std::string encodeJpeg(int width, int height, int channels, const std::uint8_t* pixels,
                       int quality) {
    checkEncodable("JPEG", width, height, channels);
    std::string encoded;
    // Out-of-range qualities are moved to the nearest end: 0 becomes 1 and 250 becomes 100.
    if (!stbi_write_jpg_to_func(appendTo, &encoded, width, height, channels, pixels,
                                std::clamp(quality, 1, 100)))
        throw std::runtime_error("JPEG: encoding failed");
    return encoded;
}

void writePng(const std::string& file, int width, int height, const std::uint8_t* rgba) {
    std::string encoded;
    // The whole image is encoded before the file is touched, so a failed encoding leaves an
    // existing file as it was. The new message names the file in place of the encoder's own text.
    try {
        encoded = encodePng(width, height, 4, rgba);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(fmt::format("writePng(): {}: encoding failed", file));
    }
    writeFileAtomically(file, encoded);
}

} // namespace refit
