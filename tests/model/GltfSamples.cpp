/*
 * Builds the sample glTF data in memory for the loader tests. triangleBuffer() is the base:
 * triangleGltf() embeds it through base64(), and its view offsets and counts depend on that byte
 * layout, so the two must change together. glb() packs any JSON and buffer into the binary
 * container, leaving it to the caller to remove the buffer's uri when the chunk is meant to be
 * used.
 */
#include "model/GltfSamples.h"

#include <cstring>

namespace refit::test {

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Writing the test as i + 2 < size() avoids an unsigned wrap on empty input, which yields an
    // empty string.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 3; k >= 0; --k)
            out += digits[(v >> (6 * k)) & 63];
    }
    // One byte is left over: its 8 bits fill two digits, the last padded with zero bits. The
    // single byte 1 becomes "AQ==".
    if (i + 1 == bytes.size()) {
        std::uint32_t v = bytes[i] << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left over: 16 bits fill three digits. The bytes 0 and 1 become "AAE=".
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> triangleBuffer() {
    float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::uint16_t indices[] = {0, 1, 2};
    // 9 floats and 3 short indices, 36 + 6 = 42 bytes. They are copied in host byte order, while
    // glTF is little-endian, so the sample relies on a little-endian host.
    std::vector<std::uint8_t> bytes(sizeof positions + sizeof indices);
    std::memcpy(bytes.data(), positions, sizeof positions);
    std::memcpy(bytes.data() + sizeof positions, indices, sizeof indices);
    return bytes;
}

nlohmann::json triangleGltf() {
    std::vector<std::uint8_t> buffer = triangleBuffer();
    // A braced list becomes an object when each element is a pair starting with a string,
    // otherwise an array; hence the extra braces around objects inside arrays. The matrix is
    // stored by columns, which puts the translation 4, 5, 6 in the last four numbers.
    return nlohmann::json{
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Root"}, {"translation", {1, 2, 3}}, {"children", {1, 2}}},
          {{"name", "Tri"},
           {"mesh", 0},
           {"rotation", {0, 0, 0.70710678, 0.70710678}},
           {"scale", {2, 2, 2}}},
          {{"name", "Placed"}, {"matrix", {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1}}}}},
        {"meshes",
         {{{"name", "Triangle"},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"material", 0}}}}}}},
        {"materials",
         {{{"name", "Red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 0.5}}}}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"},
           {"min", {0, 0, 0}},
           {"max", {1, 1, 0}}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
        {"buffers",
         {{{"byteLength", buffer.size()},
           {"uri", "data:application/octet-stream;base64," + base64(buffer)}}}},
    };
}

std::string twoPixelPngBase64() {
    return "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+"
           "KAAAADklEQVR4nGP4z8AAQg0AD3oDfnfpf5cAAAAASUVORK5CYII=";
}

std::string glb(const nlohmann::json& json, const std::vector<std::uint8_t>& bin) {
    std::string text = json.dump();
    // Chunks must end on a multiple of four bytes. JSON is filled with spaces, which keep it
    // valid, and the binary data with zeros: 42 bytes become 44.
    while (text.size() % 4 != 0)
        text += ' ';
    std::vector<std::uint8_t> data = bin;
    while (data.size() % 4 != 0)
        data.push_back(0);
    auto word = [](std::string& out, std::uint32_t v) {
        out.append(reinterpret_cast<const char*>(&v), 4);
    };
    std::string out = "glTF";
    word(out, 2);
    // The total counts the 12-byte file header and an 8-byte header for each of the two chunks.
    // All lengths are taken after padding, so the padding above has to come first.
    word(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
    word(out, static_cast<std::uint32_t>(text.size()));
    word(out, 0x4E4F534A);
    out += text;
    word(out, static_cast<std::uint32_t>(data.size()));
    word(out, 0x004E4942);
    out.append(reinterpret_cast<const char*>(data.data()), data.size());
    return out;
}

} // namespace refit::test
