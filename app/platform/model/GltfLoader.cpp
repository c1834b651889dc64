/*
 * Reads a glTF file, JSON or binary, into a Model. Both entry points go through parseOrFail, which
 * checks size, header and nesting, lets tinygltf read the file through callbacks for files and
 * images, and has Converter build the model from the result. A JSON file with an embedded first
 * buffer is rewritten in memory as a binary container first, so its images can be decoded on other
 * threads meanwhile. Problems found here travel as GltfFailure and leave as AssetError with the
 * file's label in front.
 */
#include "platform/model/GltfLoader.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/detail/GltfAccessor.h"
#include "platform/render/ImageCodec.h"

#include <simdjson.h>
#include <tiny_gltf.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <system_error>

namespace refit {

namespace fs = std::filesystem;
using detail::GltfFailure;

namespace {

// 1 GiB, applied to the model and to each file it refers to. It also keeps the casts of the size
// to unsigned int in parseOrFail lossless.
constexpr std::size_t MaxFileBytes = std::size_t(1) << 30;
constexpr int MaxNodeDepth = 128;

// ---- Files the model refers to: inside the allowed folder only -----------------------------

struct FileAccess {
    fs::path root; // canonical; empty: no file may be read
};

// Resolves the path, links and ".." included, before comparing it with the root. With root
// /a/assets, the path /a/assets/../x.bin becomes /a/x.bin, which is "../x.bin" relative to the
// root and is refused. An empty root refuses every path.
bool insideRoot(const FileAccess& access, const std::string& path) {
    if (access.root.empty() || path.empty())
        return false;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist; the error code keeps a
    // failure from throwing.
    fs::path full = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return false;
    fs::path rel = full.lexically_relative(access.root);
    // lexically_relative gives an empty path when no relative path can be formed, so that case
    // counts as outside.
    return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

// The user pointer is the FileAccess that parseOrFail registered with the callbacks. A folder or a
// missing file answers false.
bool fileExists(const std::string& path, void* user) {
    auto* access = static_cast<FileAccess*>(user);
    std::error_code ec;
    return insideRoot(*access, path) && fs::is_regular_file(path, ec);
}

std::string expandFilePath(const std::string& path, void*) {
    // Taken literally: no home folders, variables or shell words.
    return path;
}

// Repeats the folder check instead of relying on an earlier fileExists call. Messages are appended
// to err, which may be null.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                   void* user) {
    auto* access = static_cast<FileAccess*>(user);
    if (!insideRoot(*access, path)) {
        if (err)
            *err += "the file lies outside the assets folder";
        return false;
    }
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > MaxFileBytes) {
        if (err)
            *err += ec ? "cannot read the file" : "the file is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err)
            *err += "cannot open the file";
        return false;
    }
    out->resize(static_cast<std::size_t>(size));
    // An empty file succeeds with an empty buffer. A file that became shorter since its size was
    // taken fails here, because a short read sets the stream's fail state.
    if (size > 0 &&
        !in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
        if (err)
            *err += "cannot read the file";
        return false;
    }
    return true;
}

// Fills the writer's place in tinygltf's callback set and refuses every call.
bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&,
                    void*) {
    if (err)
        *err += "the model reader writes no files";
    return false;
}

// ---- Images: decoded to RGBA8 by the process's one decoder, within its pixel limit -------

// Images of the binary chunk decoded ahead, on threads of their own, while tinygltf reads the
// JSON: the loader's image callback takes a result when its bytes are the very bytes decoded
// (compared whole), else decodes as usual. The answers are the same either way, errors included.
class PrefetchedImages {
public:
    struct Result {
        // A view of the caller's memory, not a copy; take() compares it with the bytes tinygltf
        // hands over.
        std::string_view bytes;
        std::optional<DecodedImage> image;
        ImageProblem problem;
    };

    // Starts decoding image `index`, whose file is `bytes` (kept alive by the caller until
    // clear()). Nothing when no thread can be had.
    void start(int index, std::string_view bytes) {
        // std::async throws system_error when it cannot start a thread. The image is then simply
        // not in the list, and decodeImage decodes it when asked.
        try {
            pending_.emplace_back(index, std::async(std::launch::async, [bytes] {
                                      Result r{bytes, std::nullopt, {}};
                                      r.image = refit::decodeImage(bytes, r.problem);
                                      return r;
                                  }));
        } catch (const std::system_error&) {
        }
    }

    // The result for image `index` when it was decoded from these bytes; taken only once.
    std::optional<Result> take(int index, std::string_view bytes) {
        // get() waits for the decoding to finish and leaves the future invalid, which is why a
        // result is handed out only once. If the bytes differ, the result is dropped and the
        // caller decodes for itself. An exception thrown while decoding comes out here.
        for (auto& [i, result] : pending_) {
            if (i != index || !result.valid())
                continue;
            Result r = result.get();
            if (r.bytes.size() == bytes.size() &&
                std::memcmp(r.bytes.data(), bytes.data(), bytes.size()) == 0)
                return r;
        }
        return std::nullopt;
    }

    // Waits for what is still decoding and drops every result.
    void clear() { pending_.clear(); }

private:
    // A future made by std::async blocks in its destructor until its task ends. That is what makes
    // clear(), and the destruction of this object, wait for threads still reading the caller's
    // bytes.
    std::vector<std::pair<int, std::future<Result>>> pending_;
};

// The image callback given to tinygltf. It uses a result decoded ahead when there is one, else
// decodes on the spot, and always delivers four channels of 8 bits.
bool decodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* prefetched) {
    ImageProblem problem;
    std::optional<DecodedImage> decoded;
    // A null pointer or a size of 0 or less gives an empty view; nothing is decoded then, and
    // problem keeps its initial value.
    const std::string_view file(reinterpret_cast<const char*>(bytes),
                                bytes && size > 0 ? static_cast<std::size_t>(size) : 0);
    auto ahead = prefetched && !file.empty()
                     ? static_cast<PrefetchedImages*>(prefetched)->take(index, file)
                     : std::nullopt;
    // A failed decode counts as a result as well: the image is empty and problem says why, so it
    // is not tried a second time.
    if (ahead) {
        decoded = std::move(ahead->image);
        problem = ahead->problem;
    } else if (!file.empty()) {
        decoded = refit::decodeImage(file, problem);
    }
    if (!decoded) {
        if (err) {
            switch (problem.kind) {
            case ImageProblem::Kind::NoData:
                *err += fmt::format("image {}: no image data\n", index);
                break;
            case ImageProblem::Kind::Unreadable:
                *err +=
                    fmt::format("image {}: cannot decode the image: {}\n", index, problem.reason);
                break;
            case ImageProblem::Kind::TooLarge:
                *err += fmt::format("image {}: {}x{} pixels is too large\n", index, problem.width,
                                    problem.height);
                break;
            }
        }
        return false;
    }
    // Converter::textures accepts exactly this layout, four components of 8 bits, and skips an
    // image that has any other.
    image->width = decoded->width;
    image->height = decoded->height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(decoded->rgba);
    return true;
}

// ---- The binary container's header, checked before tinygltf reads it ----------------------

std::uint32_t word(std::span<const std::uint8_t> b, std::size_t at) {
    // Copied with memcpy because the offset need not be aligned for a 32-bit read. The bytes are
    // taken in the machine's own order, and the caller must have checked that four of them exist
    // at this offset.
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

bool isBinary(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// Checks that each declared length fits in the data, so that later code can slice out the JSON
// chunk by the word at offset 12. JSON begins at 20: 12 bytes of file header and 8 of chunk
// header.
void checkBinaryHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 20)
        throw GltfFailure("the binary header is cut short");
    if (word(bytes, 4) != 2)
        throw GltfFailure(fmt::format("binary glTF version {} is not supported", word(bytes, 4)));
    // Held in 64 bits so that adding 20 or 8 to a length near the 32-bit limit cannot wrap round
    // and pass the tests.
    std::uint64_t total = word(bytes, 8);
    // The file may be longer than the declared length but not shorter.
    if (total > bytes.size() || total < 20)
        throw GltfFailure(fmt::format(
            "the binary header gives a length of {} bytes, the file has {}", total, bytes.size()));
    std::uint64_t jsonLength = word(bytes, 12);
    if (word(bytes, 16) != 0x4E4F534A || jsonLength == 0 || 20 + jsonLength > total)
        throw GltfFailure("the first chunk is not a JSON chunk that fits in the file");
    std::uint64_t next = 20 + jsonLength;
    // The binary chunk is optional. With a total of 100 and 60 bytes of JSON, next is 80, the
    // chunk's header ends at 88, and at most 12 bytes of data fit.
    if (next < total) {
        if (next + 8 > total)
            throw GltfFailure("the binary chunk's header is cut short");
        std::uint64_t binLength = word(bytes, static_cast<std::size_t>(next));
        if (next + 8 + binLength > total)
            throw GltfFailure("the binary chunk does not fit in the file");
    }
}

// tinygltf converts extras and extensions recursively: a file nested deep enough would
// overflow the stack, so nesting is measured first, strings skipped.
constexpr int MaxJsonDepth = 256;

// Counts brackets and braces together in one pass without recursion. It judges depth only; whether
// the brackets match is left to the parser.
void checkJsonDepth(std::span<const std::uint8_t> text) {
    int depth = 0;
    const std::uint8_t* const begin = text.data();
    const std::uint8_t* const end = begin + text.size();
    for (const std::uint8_t* p = begin; p < end; ++p) {
        const std::uint8_t c = *p;
        if (c == '"') {
            // To the closing quote at memchr's speed: an embedded buffer is megabytes of string.
            // A quote ends the string unless an odd run of backslashes stands before it.
            for (;;) {
                // When the quote is the last byte the search length is 0, so memchr finds nothing
                // and the function returns.
                const void* q = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
                if (!q)
                    return; // an unclosed string: the parser says so
                p = static_cast<const std::uint8_t*>(q);
                std::size_t slashes = 0;
                // Counts the backslashes directly before the quote. One means the quote is escaped
                // and the search goes on; two are an escaped backslash, so the quote ends the
                // string.
                while (p - slashes > begin && p[-1 - static_cast<std::ptrdiff_t>(slashes)] == '\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    break;
            }
        } else if (c == '[' || c == '{') {
            // Level 256 is accepted and level 257 throws.
            if (++depth > MaxJsonDepth)
                throw GltfFailure(
                    fmt::format("the JSON nests deeper than {} levels", MaxJsonDepth));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// ---- Embedded buffers, decoded here rather than by tinygltf -------------------------------

// tinygltf decodes base64 a character at a time with a string search for each (about 0.1 s for
// the specimen's 6 MB buffer). So a JSON file whose first buffer is embedded is handed to it as
// the binary container that reads the same: the JSON with that buffer's uri emptied, and the
// buffer, decoded here, as the binary chunk. Anything out of the ordinary (a repeated key, a
// buffer without a uri, base64 that is not plain, a length that does not match) keeps the file
// as it is; and whatever tinygltf refuses in the container it is given to read as written, so
// that its errors are worded as before.

constexpr std::string_view EmbeddedPrefixes[] = {"data:application/octet-stream;base64,",
                                                 "data:application/gltf-buffer;base64,"};

// The bytes strict base64 (whole quads, padding at the end only) decodes to; 0 when the text is
// not that.
std::size_t base64Size(std::string_view in) {
    // Past this test the text has at least four characters, so looking at the last two is valid.
    if (in.empty() || in.size() % 4 != 0)
        return 0;
    std::size_t padding = in.back() == '=' ? (in[in.size() - 2] == '=' ? 2 : 1) : 0;
    // Eight characters ending in one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    return in.size() / 4 * 3 - padding;
}

// Decodes in (base64Size(in) > 0) into out, which has room for base64Size(in) bytes. False on a
// character outside the alphabet or padding anywhere but at the end.
bool decodeBase64(std::string_view in, std::uint8_t* out) {
    // Maps each byte to its 6-bit value, or to 0x80 when it is not in the alphabet. Valid values
    // stay below 64, so the top bit is free to mark a bad character. The table is built once, on
    // first use.
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        t.fill(0x80);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::uint8_t i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    const auto* c = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t quads = in.size() / 4;
    // Every quad but the last: four characters of the alphabet.
    std::uint32_t bad = 0;
    // Stops one quad short, because only the last may hold padding. An '=' in an earlier quad
    // carries the 0x80 mark like any other foreign character.
    for (std::size_t q = 0; q + 1 < quads; ++q, c += 4, out += 3) {
        const std::uint32_t a = table[c[0]], b = table[c[1]], d = table[c[2]], e = table[c[3]];
        // Marks are gathered and tested once after the loop, which spares a branch for each
        // character. On failure part of out has already been written, so the caller must discard
        // it.
        bad |= a | b | d | e;
        const std::uint32_t bits = (a << 18) | (b << 12) | (d << 6) | e;
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        out[2] = static_cast<std::uint8_t>(bits);
    }
    if (bad & 0x80)
        return false;
    // The last one may end in one or two '='.
    const std::size_t padding = c[3] == '=' ? (c[2] == '=' ? 2 : 1) : 0;
    std::uint32_t v[4] = {table[c[0]], table[c[1]], padding == 2 ? 0u : table[c[2]],
                          padding >= 1 ? 0u : table[c[3]]};
    if ((v[0] | v[1] | v[2] | v[3]) & 0x80)
        return false;
    const std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    const std::uint8_t last[3] = {static_cast<std::uint8_t>(bits >> 16),
                                  static_cast<std::uint8_t>(bits >> 8),
                                  static_cast<std::uint8_t>(bits)};
    // Writes only the bytes that remain after padding: out has no room for a full three when the
    // text is padded.
    std::memcpy(out, last, 3 - padding);
    return true;
}

// Writes the low byte first whatever the machine's own order, as the container requires.
void appendWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

// The binary container equivalent to a JSON file with its first buffer embedded; nothing when
// the file is not plainly such a file.
// `readable` bytes from text.data() may be read (text.size() and any spare room after it).
std::optional<std::vector<std::uint8_t>> embeddedAsBinary(std::span<const std::uint8_t> text,
                                                          std::size_t readable) {
    namespace od = simdjson::ondemand;
    const char* chars = reinterpret_cast<const char*>(text.data());
    // The parser reads past the end: in place when the room is there, else from a copy.
    std::optional<simdjson::padded_string> copy;
    if (readable < text.size() + simdjson::SIMDJSON_PADDING)
        copy.emplace(chars, text.size());
    const simdjson::padded_string_view padded =
        copy ? simdjson::padded_string_view(*copy)
             : simdjson::padded_string_view(chars, text.size(), readable);
    od::parser parser;
    od::document doc;
    od::object root;
    // In simdjson get() returns an error code, so a true condition here and below means failure.
    // Each failure gives up the rewrite, and the file is then read as written.
    if (parser.iterate(padded).get(doc) || doc.get_object().get(root))
        return std::nullopt;
    std::size_t uriBegin = 0, uriEnd = 0; // the first buffer's uri value, quotes included
    std::string_view data;
    std::uint64_t byteLength = 0;
    int buffersKeys = 0;
    for (auto field : root) {
        std::string_view key;
        if (field.unescaped_key().get(key))
            return std::nullopt;
        if (key != "buffers")
            continue;
        od::array buffers;
        // A second "buffers" key ends the attempt, since two parsers might pick different ones.
        if (++buffersKeys > 1 || field.value().get_array().get(buffers))
            return std::nullopt;
        std::size_t index = 0;
        for (auto item : buffers) {
            od::object buffer;
            if (item.get_object().get(buffer))
                return std::nullopt;
            int uris = 0, lengths = 0;
            for (auto f : buffer) {
                std::string_view k;
                if (f.unescaped_key().get(k))
                    return std::nullopt;
                // Only the first buffer is moved to the binary chunk, so only its length is
                // needed.
                if (k == "byteLength" && index == 0) {
                    ++lengths;
                    if (f.value().get_uint64().get(byteLength))
                        return std::nullopt;
                } else if (k == "uri") {
                    ++uris;
                    od::value v;
                    if (f.value().get(v) || v.type() != od::json_type::string)
                        return std::nullopt;
                    // The raw token points into the parsed text, quotes included, so its address
                    // gives the exact place to cut. An unescaped value would live elsewhere.
                    std::string_view raw = v.raw_json_token();
                    std::size_t close = raw.find('"', 1);
                    if (raw.empty() || raw[0] != '"' || close == std::string_view::npos)
                        return std::nullopt;
                    std::string_view content = raw.substr(1, close - 1);
                    // An escape could hide the closing quote; an empty uri reads differently
                    // in the binary container.
                    if (content.empty() || content.find('\\') != std::string_view::npos)
                        return std::nullopt;
                    if (index == 0) {
                        // The offset holds for the original text even when a padded copy was
                        // parsed, because both have the same contents.
                        uriBegin = static_cast<std::size_t>(raw.data() - padded.data());
                        uriEnd = uriBegin + close + 1;
                        data = content;
                    }
                }
            }
            // Every buffer must have exactly one uri, and the first exactly one byteLength; a
            // missing or repeated key leaves the file as it is.
            if (uris != 1 || (index == 0 && lengths != 1))
                return std::nullopt;
            ++index;
        }
    }
    std::string_view payload;
    // Without a matching prefix the payload stays empty, its size comes out as 0, and the next
    // test gives up. The same happens when the list of buffers is empty.
    for (std::string_view prefix : EmbeddedPrefixes)
        if (data.starts_with(prefix))
            payload = data.substr(prefix.size());
    const std::size_t binLength = base64Size(payload);
    if (buffersKeys != 1 || binLength == 0 || binLength != byteLength)
        return std::nullopt;

    // The uri value, quotes included, shrinks to two quotes. A text of 1000 bytes with the value
    // at 100 to 900 leaves 100 + 2 + 100 = 202 bytes, which the next line rounds up to a chunk of
    // 204.
    const std::size_t jsonLength = uriBegin + 2 + (text.size() - uriEnd);
    const std::size_t jsonChunk = (jsonLength + 3) / 4 * 4;
    const std::size_t binChunk = (binLength + 3) / 4 * 4;
    const std::size_t total = 12 + 8 + jsonChunk + 8 + binChunk;
    // The container stores its lengths in 32 bits, so a larger result cannot be expressed.
    if (total > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(total);
    appendWord(out, 0x46546C67); // "glTF"
    appendWord(out, 2);
    appendWord(out, static_cast<std::uint32_t>(total));
    appendWord(out, static_cast<std::uint32_t>(jsonChunk));
    appendWord(out, 0x4E4F534A); // "JSON"
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(uriBegin));
    out.push_back('"');
    out.push_back('"');
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(uriEnd), text.end());
    // Fills the JSON chunk up to its rounded length with spaces, which a JSON parser ignores. The
    // 20 bytes before it are the file header and the chunk header.
    out.resize(20 + jsonChunk, ' ');
    appendWord(out, static_cast<std::uint32_t>(binChunk));
    appendWord(out, 0x004E4942); // "BIN\0"
    const std::size_t binStart = out.size();
    // Makes room for the binary chunk, zeros at its end included, so that the base64 is decoded
    // straight into place with no buffer in between.
    out.resize(total, 0);
    if (!decodeBase64(payload, out.data() + binStart))
        return std::nullopt;
    return out;
}

// Starts decoding, ahead, the images of a binary container made by embeddedAsBinary that lie in
// its binary chunk (an image with a bufferView of buffer 0). Anything unusual is left to the
// loader's own decoding.
void prefetchImages(std::span<const std::uint8_t> glb, PrefetchedImages& prefetched) {
    // Relies on the layout embeddedAsBinary writes: the JSON length at offset 12, the JSON at 20,
    // and the binary data 8 bytes after the JSON ends. The views handed to start() point into glb,
    // which must stay alive until the results are cleared.
    const std::size_t jsonLength = word(glb, 12);
    if (glb.size() < 20 + jsonLength + 8)
        return;
    const std::span<const std::uint8_t> bin = glb.subspan(20 + jsonLength + 8);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(reinterpret_cast<const char*>(glb.data()) + 20, jsonLength).get(root))
        return;
    simdjson::dom::array images, views;
    // A file without images or without buffer views has nothing to decode ahead.
    if (root["images"].get_array().get(images) || root["bufferViews"].get_array().get(views))
        return;
    int index = 0;
    for (simdjson::dom::element image : images) {
        std::uint64_t view = 0, buffer = 0, offset = 0, length = 0;
        simdjson::dom::element v;
        // Each get() returns an error code, so the negated calls read as "succeeded". The view
        // index is tested against the list before it is used.
        if (!image["bufferView"].get_uint64().get(view) && view < views.size() &&
            !views.at(view).get(v) && !v["buffer"].get_uint64().get(buffer) && buffer == 0 &&
            !v["byteLength"].get_uint64().get(length)) {
            // byteOffset may be absent, which means 0.
            if (v["byteOffset"].get_uint64().get(offset))
                offset = 0;
            // The offset is compared first so that the subtraction cannot wrap below zero; adding
            // offset and length instead could overflow.
            if (length > 0 && offset <= bin.size() && length <= bin.size() - offset)
                prefetched.start(
                    index,
                    std::string_view(reinterpret_cast<const char*>(bin.data()) + offset, length));
        }
        // Counts skipped images as well, since the number must match the image index tinygltf
        // passes to the callback.
        ++index;
    }
}

// ---- From tinygltf's model to ours ------------------------------------------------------------

bool finite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Builds the Model from tinygltf's model. It keeps references to both, so they must outlive it,
// and run() is meant to be called once. A GltfFailure leaves the model partly filled; parseOrFail
// then lets it go with the exception. Lesser problems are collected in warnings_ for the caller to
// log.
class Converter {
public:
    Converter(const tinygltf::Model& gltf, Model& model) : g_(gltf), m_(model) {}

    // Each step uses what earlier ones made: materials look up imageTextures_, primitives pick
    // from the material list, nodes check mesh indices, and roots needs the parents that nodes
    // recorded.
    void run() {
        textures();
        materials();
        meshes();
        nodes();
        roots();
    }

private:
    template <class V>
    static const auto& item(const std::vector<V>& list, int index, const char* what) {
        // Negative and too large indices both end in a GltfFailure that names the kind of item.
        // Some callers ignore the returned item and want only this check.
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            throw GltfFailure(
                fmt::format("{} {} does not exist (the file has {})", what, index, list.size()));
        return list[static_cast<std::size_t>(index)];
    }

    // imageTextures_ has one entry for each image of the file, null where the image was not
    // readable. The model's own list holds only the readable ones, so its indices can differ from
    // the file's.
    void textures() {
        imageTextures_.resize(g_.images.size());
        for (std::size_t i = 0; i < g_.images.size(); ++i) {
            const tinygltf::Image& img = g_.images[i];
            // The byte count is worked out in std::size_t, since width times height times 4 can
            // exceed an int. A 2 by 3 image needs 24 bytes.
            std::size_t expected =
                img.width > 0 && img.height > 0
                    ? static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4
                    : 0;
            if (expected == 0 || img.component != 4 || img.bits != 8 ||
                img.image.size() != expected)
                continue; // an image tinygltf could not read; reported where it is used
            auto t = std::make_shared<Texture>(img.width, img.height);
            t->editPixels() = img.image;
            t->setReleaseAfterUpload(true);
            imageTextures_[i] = t;
            m_.textures.push_back(t);
        }
    }

    // Adds one material for each in the file, in the same order, so that a primitive's material
    // index is also valid in the model's list.
    void materials() {
        for (std::size_t i = 0; i < g_.materials.size(); ++i) {
            const tinygltf::Material& gm = g_.materials[i];
            auto mat = std::make_shared<Material>("Refit/Lit");
            mat->setName(gm.name.empty() ? fmt::format("Material_{}", i) : gm.name);
            const auto& factor = gm.pbrMetallicRoughness.baseColorFactor;
            if (factor.size() != 4 || !finite(factor))
                throw GltfFailure(fmt::format("material {}: baseColorFactor needs 4 numbers", i));
            mat->setColor("_Color",
                          Rgba{static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                               static_cast<float>(factor[2]), static_cast<float>(factor[3])});
            // Sets the texture and returns true only when there is one to set. A missing reference
            // is silent, an unreadable image adds a warning, and an index outside the file's lists
            // throws.
            auto texture = [&](int texIndex, const char* property) {
                if (texIndex < 0)
                    return false;
                const tinygltf::Texture& tex = item(g_.textures, texIndex, "texture");
                if (tex.source < 0)
                    return false;
                item(g_.images, tex.source, "image");
                if (auto t = imageTextures_[static_cast<std::size_t>(tex.source)]) {
                    mat->setTexture(property, t);
                    return true;
                }
                warnings_.push_back(fmt::format(
                    "material {}: image {} could not be read; the material has no texture", i,
                    tex.source));
                return false;
            };
            texture(gm.pbrMetallicRoughness.baseColorTexture.index, "_MainTex");
            // The lit shader's gloss, relief and translucency: roughness as its opposite, the
            // normal texture (no tangents needed), and our own "translucency" extra.
            double roughness = gm.pbrMetallicRoughness.roughnessFactor;
            // A roughness of 0.3 gives a glossiness of 0.7. A value that is not finite leaves the
            // property unset.
            if (std::isfinite(roughness))
                mat->setFloat("_Glossiness",
                              static_cast<float>(1 - std::clamp(roughness, 0.0, 1.0)));
            // The relief strength is set only when the normal texture itself was, as it has no
            // meaning without one.
            if (texture(gm.normalTexture.index, "_BumpMap") &&
                std::isfinite(gm.normalTexture.scale))
                mat->setFloat("_BumpScale", static_cast<float>(gm.normalTexture.scale));
            if (gm.extras.IsObject() && gm.extras.Has("translucency") &&
                gm.extras.Get("translucency").IsNumber()) {
                double t = gm.extras.Get("translucency").GetNumberAsDouble();
                // A finite value is limited to the range 0 to 1, so 1.5 is stored as 1.
                if (std::isfinite(t))
                    mat->setFloat("_Translucency", static_cast<float>(std::clamp(t, 0.0, 1.0)));
            }
            if (gm.alphaMode == "BLEND")
                mat->setRenderQueue(3000);
            m_.materials.push_back(mat);
        }
    }

    // Made when the first primitive without a material asks for it, then shared by all of them. It
    // is appended after the file's own materials, so their indices do not shift.
    std::shared_ptr<Material> defaultMaterial() {
        if (!default_) {
            default_ = std::make_shared<Material>("Refit/Lit");
            default_->setName("Default");
            default_->setColor("_Color", Rgba{1, 1, 1, 1});
            m_.materials.push_back(default_);
        }
        return default_;
    }

    void meshes() {
        for (std::size_t i = 0; i < g_.meshes.size(); ++i) {
            // Remembered for the warning in primitive(), which does not go through the exception
            // text.
            meshIndex_ = i;
            try {
                m_.meshes.push_back(mesh(g_.meshes[i]));
            } catch (const GltfFailure& e) {
                throw GltfFailure(fmt::format("mesh {}: {}", i, e.what()));
            }
        }
    }

    // Merges all primitives into one mesh, each as a submesh of its own. Submesh i goes with
    // material i of the result; a primitive that is left out adds neither, which keeps the two
    // lists in step.
    ModelMesh mesh(const tinygltf::Mesh& gm) {
        ModelMesh out;
        out.mesh = std::make_shared<Mesh>();
        Mesh& mesh = *out.mesh;
        mesh.name = gm.name;
        for (std::size_t p = 0; p < gm.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = gm.primitives[p];
            primitiveIndex_ = p;
            try {
                primitive(prim, out);
            } catch (const GltfFailure& e) {
                throw GltfFailure(fmt::format("primitive {}: {}", p, e.what()));
            }
        }
        // Called once, after the last primitive has been appended.
        mesh.changed();
        // Drawn from the device's copy; physics and framing read the positions only.
        mesh.setReleaseAfterUpload(true);
        return out;
    }

    void primitive(const tinygltf::Primitive& prim, ModelMesh& out) {
        // A negative mode means the file gave none, and triangles are the default.
        int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            warnings_.push_back(
                fmt::format("mesh {}: primitive {} of mode {} (points or lines) is left out",
                            meshIndex_, primitiveIndex_, mode));
            return;
        }
        auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end())
            throw GltfFailure("no POSITION attribute");
        // The result is a flat list, three floats for each vertex. Its length sets the vertex
        // count that the other attributes and the indices are checked against.
        std::vector<float> positions = detail::readFloats(g_, pos->second, 3, false, "POSITION");
        std::size_t count = positions.size() / 3;

        std::vector<float> normals;
        if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
            normals = detail::readFloats(g_, n->second, 3, false, "NORMAL");
            if (normals.size() != positions.size())
                throw GltfFailure(
                    fmt::format("NORMAL has {} elements, POSITION {}", normals.size() / 3, count));
        }
        std::vector<float> uvs;
        if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
            uvs = detail::readFloats(g_, t->second, 2, true, "TEXCOORD_0");
            // The attributes are read side by side by vertex number below, so lists of different
            // lengths are refused here.
            if (uvs.size() / 2 != count)
                throw GltfFailure(
                    fmt::format("TEXCOORD_0 has {} elements, POSITION {}", uvs.size() / 2, count));
        }

        std::vector<std::uint32_t> indices;
        // Without indices the vertices are used in order, which is the same as the list 0, 1, 2 up
        // to count - 1.
        if (prim.indices >= 0) {
            indices = detail::readIndices(g_, prim.indices);
        } else {
            indices.resize(count);
            std::iota(indices.begin(), indices.end(), 0u);
        }
        // Checked before anything is appended to the mesh. Recalculating normals and shifting by
        // base below both rely on valid indices.
        for (std::uint32_t index : indices)
            if (index >= count)
                throw GltfFailure(fmt::format("index {} is outside the {} vertices", index, count));
        indices = triangles(std::move(indices), mode);

        Mesh& mesh = *out.mesh;
        std::size_t base = mesh.positions.size();
        // Indices are stored in 32 bits and shifted by base further down; this keeps the shifted
        // values and the submesh's first index and count from overflowing.
        if (base + count > std::numeric_limits<std::uint32_t>::max() ||
            mesh.indices.size() + indices.size() > std::numeric_limits<std::uint32_t>::max())
            throw GltfFailure("the mesh is too large");
        // Room for this primitive up front (doubling, so many primitives stay linear): growing
        // by push_back holds the old and the new copy of a large mesh at once.
        auto room = [](auto& v, std::size_t need) {
            // With a capacity of 100 and a need of 110, room for 200 is reserved; a need of 500
            // reserves 500.
            if (v.capacity() < need)
                v.reserve(std::max(need, 2 * v.capacity()));
        };
        room(mesh.positions, base + count);
        room(mesh.normals, base + count);
        room(mesh.uvs, base + count);
        room(mesh.indices, mesh.indices.size() + indices.size());
        for (std::size_t v = 0; v < count; ++v)
            mesh.positions.emplace_back(positions[3 * v], positions[3 * v + 1],
                                        positions[3 * v + 2]);
        if (normals.empty()) {
            // Normals are worked out on a separate mesh with just this primitive, because its
            // indices still start at 0 and the normals of earlier primitives must not change.
            Mesh own;
            own.positions.assign(mesh.positions.begin() + static_cast<long>(base),
                                 mesh.positions.end());
            own.indices = indices;
            own.recalculateNormals();
            mesh.normals.insert(mesh.normals.end(), own.normals.begin(), own.normals.end());
        } else {
            for (std::size_t v = 0; v < count; ++v)
                mesh.normals.emplace_back(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
        }
        // Vertices without texture coordinates get zeros, so that uvs stays as long as positions
        // when a later primitive does have them.
        for (std::size_t v = 0; v < count; ++v)
            mesh.uvs.push_back(uvs.empty() ? Vec2(0) : Vec2(uvs[2 * v], uvs[2 * v + 1]));

        Mesh::SubMesh sub;
        // Taken before the indices are appended, so it marks where this primitive begins.
        sub.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        sub.indexCount = static_cast<std::uint32_t>(indices.size());
        // Shifts from the primitive's numbering to the merged mesh's: with 100 vertices already
        // present, index 2 becomes 102.
        for (std::uint32_t index : indices)
            mesh.indices.push_back(static_cast<std::uint32_t>(base) + index);
        mesh.subMeshes.push_back(sub);

        if (prim.material < 0)
            out.materials.push_back(defaultMaterial());
        else {
            // Checked against the file's own list: the default material follows it in ours.
            item(g_.materials, prim.material, "material");
            out.materials.push_back(m_.materials[static_cast<std::size_t>(prim.material)]);
        }
    }

    // Strips and fans as a plain triangle list.
    static std::vector<std::uint32_t> triangles(std::vector<std::uint32_t> in, int mode) {
        if (mode == TINYGLTF_MODE_TRIANGLES) {
            // A plain list is returned unchanged but must divide into threes.
            if (in.size() % 3 != 0)
                throw GltfFailure(fmt::format("{} indices do not make whole triangles", in.size()));
            return in;
        }
        std::vector<std::uint32_t> out;
        // Starts at the third index, so fewer than three give no triangle. A strip 0, 1, 2, 3
        // becomes (0, 1, 2) and (2, 1, 3), where swapping the first two on odd steps keeps all
        // faces turned the same way. The same indices as a fan become (0, 1, 2) and (0, 2, 3).
        for (std::size_t i = 2; i < in.size(); ++i) {
            if (mode == TINYGLTF_MODE_TRIANGLE_FAN)
                out.insert(out.end(), {in[0], in[i - 1], in[i]});
            else if (i % 2 == 0)
                out.insert(out.end(), {in[i - 2], in[i - 1], in[i]});
            else
                out.insert(out.end(), {in[i - 1], in[i - 2], in[i]});
        }
        return out;
    }

    // Sets all parents to -1, meaning none, and sizes the node list first, so node() can record
    // the parent of a child that has not been converted yet.
    void nodes() {
        m_.nodes.resize(g_.nodes.size());
        parents_.assign(g_.nodes.size(), -1);
        for (std::size_t i = 0; i < g_.nodes.size(); ++i) {
            try {
                node(g_.nodes[i], static_cast<int>(i), m_.nodes[i]);
            } catch (const GltfFailure& e) {
                throw GltfFailure(fmt::format("node {}: {}", i, e.what()));
            }
        }
    }

    void node(const tinygltf::Node& gn, int index, ModelNode& n) {
        n.name = gn.name.empty() ? fmt::format("Node_{}", index) : gn.name;
        auto check = [](const std::vector<double>& v, std::size_t size, const char* what) {
            // An empty list means the file gave no value, which is allowed and leaves the node's
            // default in place.
            if (!v.empty() && (v.size() != size || !finite(v)))
                throw GltfFailure(fmt::format("{} needs {} numbers", what, size));
        };
        check(gn.translation, 3, "translation");
        check(gn.rotation, 4, "rotation");
        check(gn.scale, 3, "scale");
        check(gn.matrix, 16, "matrix");
        // A matrix, when present, takes precedence over separate translation, rotation and scale.
        if (!gn.matrix.empty()) {
            decompose(gn.matrix, n);
        } else {
            if (!gn.translation.empty())
                n.translation = Vec3(gn.translation[0], gn.translation[1], gn.translation[2]);
            if (!gn.rotation.empty()) {
                // glTF writes x, y, z, w; glm's constructor takes w first.
                Quat q(static_cast<float>(gn.rotation[3]), static_cast<float>(gn.rotation[0]),
                       static_cast<float>(gn.rotation[1]), static_cast<float>(gn.rotation[2]));
                float len = glm::length(q);
                // Any length that is clearly above zero is accepted and divided out below; a
                // quaternion of nearly zero length has no direction to keep.
                if (!(len > 1e-6f))
                    throw GltfFailure("rotation is not a unit quaternion");
                n.rotation = q / len;
            }
            if (!gn.scale.empty())
                n.scale = Vec3(gn.scale[0], gn.scale[1], gn.scale[2]);
        }
        if (gn.mesh >= 0) {
            item(g_.meshes, gn.mesh, "mesh");
            n.mesh = gn.mesh;
        }
        for (int child : gn.children) {
            item(g_.nodes, child, "child node");
            // Refuses a child already claimed, including one listed twice by the same node, and a
            // node that lists itself. After this each node has at most one parent, which roots()
            // depends on.
            if (parents_[static_cast<std::size_t>(child)] >= 0 || child == index)
                throw GltfFailure(fmt::format("node {} is given more than one parent", child));
            parents_[static_cast<std::size_t>(child)] = index;
            n.children.push_back(child);
        }
    }

    // Splits a matrix into translation, scale and rotation. The work is done in double precision
    // and narrowed only when stored.
    static void decompose(const std::vector<double>& values, ModelNode& n) {
        glm::dmat4 m(1.0);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                m[c][r] = values[static_cast<std::size_t>(c * 4 + r)];
        n.translation = Vec3(m[3]);
        glm::dvec3 cols[3] = {glm::dvec3(m[0]), glm::dvec3(m[1]), glm::dvec3(m[2])};
        glm::dvec3 s(glm::length(cols[0]), glm::length(cols[1]), glm::length(cols[2]));
        // A negative determinant means the matrix mirrors, which no rotation can express. The
        // mirroring is put into x: a diagonal of (-2, 1, 1) gives the scale (-2, 1, 1) and no
        // rotation.
        if (glm::determinant(glm::dmat3(cols[0], cols[1], cols[2])) < 0) {
            s.x = -s.x;
            cols[0] = -cols[0];
        }
        n.scale = Vec3(s);
        // An axis of zero length cannot be divided out, so the node keeps its default rotation;
        // translation and scale are already stored.
        if (std::abs(s.x) < 1e-12 || std::abs(s.y) < 1e-12 || std::abs(s.z) < 1e-12)
            return;
        // Column 0 has already changed sign along with s.x, so it is divided by the absolute
        // value; dividing by s.x would bring the mirroring back.
        glm::dmat3 r(cols[0] / std::abs(s.x), cols[1] / s.y, cols[2] / s.z);
        n.rotation = Quat(glm::normalize(glm::quat_cast(r)));
    }

    // Takes the roots from the file's default scene, or from the first scene when the default is
    // missing or out of range. A file without scenes uses every node that has no parent.
    void roots() {
        const std::vector<int>* listed = nullptr;
        if (!g_.scenes.empty()) {
            int chosen =
                g_.defaultScene >= 0 && static_cast<std::size_t>(g_.defaultScene) < g_.scenes.size()
                    ? g_.defaultScene
                    : 0;
            listed = &g_.scenes[static_cast<std::size_t>(chosen)].nodes;
        }
        if (listed) {
            for (int r : *listed) {
                item(g_.nodes, r, "scene node");
                // A listed root that is also a child would appear in the model twice.
                if (parents_[static_cast<std::size_t>(r)] >= 0)
                    throw GltfFailure(fmt::format("scene node {} is the child of node {}", r,
                                                  parents_[static_cast<std::size_t>(r)]));
                m_.roots.push_back(r);
            }
        } else {
            for (std::size_t i = 0; i < g_.nodes.size(); ++i)
                if (parents_[i] < 0)
                    m_.roots.push_back(static_cast<int>(i));
        }
        // Every node has at most one parent by now; what is left to refuse is a cycle, or a
        // tree too deep to instantiate safely.
        std::vector<char> seen(g_.nodes.size(), 0);
        // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack
        // before the depth test refuses it.
        std::vector<std::pair<int, int>> stack;
        for (int r : m_.roots) {
            if (seen[static_cast<std::size_t>(r)])
                throw GltfFailure(fmt::format("scene node {} is listed twice", r));
            // Roots count as level 1, so a chain of 128 nodes passes and one of 129 is refused.
            stack.emplace_back(r, 1);
            while (!stack.empty()) {
                auto [n, depth] = stack.back();
                stack.pop_back();
                if (depth > MaxNodeDepth)
                    throw GltfFailure(
                        fmt::format("the node tree is deeper than {} levels", MaxNodeDepth));
                seen[static_cast<std::size_t>(n)] = 1;
                for (int c : m_.nodes[static_cast<std::size_t>(n)].children) {
                    // With one parent per node, the walk can meet a node again only if the links
                    // lead back to it.
                    if (seen[static_cast<std::size_t>(c)])
                        throw GltfFailure(fmt::format("node {} lies on a cycle", c));
                    stack.emplace_back(c, depth + 1);
                }
            }
        }
        // Nodes on a cycle have a parent each and are no root: they are out of every tree, so
        // they are left alone (never instantiated).
    }

    const tinygltf::Model& g_;
    Model& m_;
    std::vector<std::shared_ptr<Texture>> imageTextures_;
    std::shared_ptr<Material> default_;
    // The parent of each node by index, -1 for none; written by node() and read by roots().
    std::vector<int> parents_;
    std::size_t meshIndex_ = 0;
    std::size_t primitiveIndex_ = 0;

public:
    std::vector<std::string> warnings_;
};

// `readable`: the bytes from bytes.data() that may be read, spare room after them included.
std::shared_ptr<Model> parseOrFail(std::span<const std::uint8_t> bytes, std::size_t readable,
                                   const std::string& label, const fs::path& baseDir,
                                   const fs::path& filesRoot) {
    if (bytes.size() > MaxFileBytes)
        throw GltfFailure("the file is too large");
    if (bytes.empty())
        throw GltfFailure("the file is empty");
    // The reader and its callbacks keep a pointer to this object, so it is declared before the
    // reader and lives until the function ends.
    FileAccess access;
    if (!filesRoot.empty()) {
        std::error_code ec;
        access.root = fs::weakly_canonical(filesRoot, ec);
        // If the folder cannot be resolved the root stays empty, and insideRoot then refuses every
        // file.
        if (ec)
            access.root.clear();
    }
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks(tinygltf::FsCallbacks{&fileExists, &expandFilePath, &readWholeFile,
                                                &writeWholeFile, &access});
    PrefetchedImages prefetched;
    reader.SetImageLoader(&decodeImage, &prefetched);

    tinygltf::Model gltf;
    std::string err, warn;
    std::string base = baseDir.empty() ? std::string() : baseDir.string();
    bool ok;
    if (isBinary(bytes)) {
        // Has to run before the next line, which trusts the JSON length at offset 12 to lie within
        // the data.
        checkBinaryHeader(bytes);
        checkJsonDepth(bytes.subspan(20, word(bytes, 12)));
        ok = reader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()), base);
    } else {
        // Also covers the container built below, whose JSON differs from this text only in the
        // emptied uri and spaces at the end.
        checkJsonDepth(bytes);
        ok = false;
        if (auto binary = embeddedAsBinary(bytes, readable)) {
            // The decoding ahead reads from the container: it ends before the container goes,
            // whichever way this block is left.
            struct Finished {
                PrefetchedImages& images;
                ~Finished() { images.clear(); }
            } finished{prefetched};
            prefetchImages(*binary, prefetched);
            // An exception from reading the container counts as a failed read, so the file still
            // gets its second chance as plain JSON.
            try {
                ok = reader.LoadBinaryFromMemory(&gltf, &err, &warn, binary->data(),
                                                 static_cast<unsigned int>(binary->size()), base);
            } catch (const std::exception&) {
                ok = false;
            }
            // From here on the callback finds no results ahead of time, so a second read decodes
            // its images itself.
            prefetched.clear();
            if (!ok) {
                // Removes what the failed attempt left behind, so that neither half-read data nor
                // its messages mix with the second read.
                gltf = tinygltf::Model();
                err.clear();
                warn.clear();
            }
        }
        if (!ok)
            ok = reader.LoadASCIIFromString(&gltf, &err, &warn,
                                            reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned int>(bytes.size()), base);
    }
    // Puts tinygltf's messages on one line for the log: "a", a line break, "b" and a final line
    // break become "a;b".
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        for (auto& c : s)
            if (c == '\n')
                c = ';';
        return s;
    };
    if (!ok)
        throw GltfFailure(err.empty() ? std::string("tinygltf could not read the file")
                                      : trim(err));
    // Reached only after a successful read; when the read fails, only the errors are reported.
    if (!warn.empty())
        logWarning("GltfLoader: {}: {}", label, trim(warn));

    auto model = std::make_shared<Model>();
    Converter converter(gltf, *model);
    converter.run();
    for (auto& w : converter.warnings_)
        logWarning("GltfLoader: {}: {}", label, w);
    return model;
}

} // namespace

namespace GltfLoader {

std::shared_ptr<Model> parse(std::span<const std::uint8_t> bytes, const std::string& label,
                             const fs::path& baseDir, const fs::path& filesRoot) {
    try {
        // Promises no readable bytes beyond the span, because nothing is known about the caller's
        // memory. embeddedAsBinary therefore parses from a padded copy.
        return parseOrFail(bytes, bytes.size(), label, baseDir, filesRoot);
    } catch (const GltfFailure& e) {
        throw AssetError(fmt::format("{}: {}", label, e.what()));
    } catch (const std::bad_alloc&) {
        throw AssetError(fmt::format("{}: out of memory", label));
    } catch (const std::exception& e) {
        // tinygltf's JSON parser may throw on its own; it is still a broken file.
        throw AssetError(fmt::format("{}: {}", label, e.what()));
    }
}

std::shared_ptr<Model> load(const AssetStore& store, const std::string& assetPath) {
    // A path outside the assets folder is refused here, with AssetStore's own message.
    fs::path file = store.resolve(assetPath);
    std::string text;
    try {
        // A failure to read is rethrown with the asset's path and one fixed message in place of
        // the store's own.
        text = store.readText(assetPath);
    } catch (const AssetError&) {
        throw AssetError(fmt::format("{}: cannot open the file", assetPath));
    }
    try {
        auto bytes = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        // The string's spare capacity is passed as readable room, which can save embeddedAsBinary
        // a copy of the whole text. Relative references start from the model's own folder, while
        // the store's root is the limit they may not leave.
        return parseOrFail(bytes, text.capacity(), assetPath, file.parent_path(), store.root());
    } catch (const GltfFailure& e) {
        throw AssetError(fmt::format("{}: {}", assetPath, e.what()));
    } catch (const std::bad_alloc&) {
        throw AssetError(fmt::format("{}: out of memory", assetPath));
    } catch (const std::exception& e) {
        throw AssetError(fmt::format("{}: {}", assetPath, e.what()));
    }
}

} // namespace GltfLoader
} // namespace refit
