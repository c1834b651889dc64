/*
 * Turns glTF accessors into flat arrays of floats or indices. Both readers first go through
 * locate, which follows accessor, buffer view and buffer, checks each link and gives back a start,
 * a stride and a count. The reading loops do no bounds checks of their own, so any new reader has
 * to start from locate too. Problems leave as GltfFailure.
 */
#include "platform/model/detail/GltfAccessor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace refit::detail {

namespace {

// Bytes per component; 0 marks a type that is not handled, which locate turns into a failure.
int componentSize(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Matrix types fall to 0 as well, so they never match the 1 to 4 components a reader asks for.
int typeComponents(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    default:
        return 0;
    }
}

// The bytes of the accessor's elements: a pointer to the first and the distance between them,
// after checking that count elements fit inside the buffer view and the view inside its buffer.
struct Span {
    // Stays null when count is 0, so it may be used only inside a loop over count. It points into
    // the tinygltf model's buffer and is valid only as long as that is.
    const unsigned char* first = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
};

Span locate(const tinygltf::Model& gltf, int index, int wantedComponents, const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= gltf.accessors.size())
        throw GltfFailure(fmt::format("{}: accessor {} does not exist (the file has {})", what,
                                      index, gltf.accessors.size()));
    const tinygltf::Accessor& a = gltf.accessors[static_cast<std::size_t>(index)];
    auto fail = [&](const std::string& why) {
        throw GltfFailure(fmt::format("{}: accessor {}: {}", what, index, why));
    };
    if (a.sparse.isSparse)
        fail("sparse accessors are not supported");
    int components = typeComponents(a.type);
    if (components != wantedComponents)
        fail(fmt::format("expected {} components per element, found type {}", wantedComponents,
                         a.type));
    int size = componentSize(a.componentType);
    if (size == 0)
        fail(fmt::format("unknown component type {}", a.componentType));
    Span s;
    s.count = a.count;
    s.componentType = a.componentType;
    // An empty accessor needs no buffer view. Returning here also keeps count - 1 below from
    // wrapping round.
    if (a.count == 0)
        return s;
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= gltf.bufferViews.size())
        fail(fmt::format("buffer view {} does not exist", a.bufferView));
    const tinygltf::BufferView& v = gltf.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= gltf.buffers.size())
        fail(fmt::format("buffer view {}: buffer {} does not exist", a.bufferView, v.buffer));
    const std::vector<unsigned char>& data = gltf.buffers[static_cast<std::size_t>(v.buffer)].data;
    // The length is compared with what is left after the offset rather than adding the two,
    // because a sum of huge values from the file could wrap and pass.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
        fail(
            fmt::format("buffer view {} (offset {}, length {}) lies outside its buffer of {} bytes",
                        a.bufferView, v.byteOffset, v.byteLength, data.size()));
    std::size_t element = static_cast<std::size_t>(size) * static_cast<std::size_t>(components);
    // A stride of 0 means tightly packed elements; a larger one is used when attributes are
    // interleaved.
    std::size_t stride = v.byteStride == 0 ? element : v.byteStride;
    if (stride < element)
        fail(fmt::format("byte stride {} is smaller than an element of {} bytes", stride, element));
    // The last element needs only its own size, not a whole stride. For 12-byte elements at stride
    // 12, offset 4 and a view of 40 bytes, (40 - 4 - 12) / 12 = 2, so count - 1 may be at most 2:
    // three elements fit and a fourth is refused. The first two tests keep the subtractions from
    // going below zero.
    if (a.byteOffset > v.byteLength || v.byteLength - a.byteOffset < element ||
        (a.count - 1) > (v.byteLength - a.byteOffset - element) / stride)
        fail(fmt::format("{} elements from offset {} do not fit in buffer view {} of {} bytes",
                         a.count, a.byteOffset, a.bufferView, v.byteLength));
    s.first = data.data() + v.byteOffset + a.byteOffset;
    s.stride = stride;
    return s;
}

// Copying the bytes avoids an unaligned read: neither the offsets nor the stride are checked for
// alignment.
template <class T>
T readAt(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

} // namespace

std::vector<float> readFloats(const tinygltf::Model& gltf, int index, int components,
                              bool allowNormalized, const std::string& what) {
    Span s = locate(gltf, index, components, what);
    const tinygltf::Accessor& a = gltf.accessors[static_cast<std::size_t>(index)];
    // locate has already refused unknown types, so what passes here is float or, where allowed, a
    // normalised 8-bit or 16-bit integer. The default case of the switch below is therefore not
    // reached.
    if (s.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT &&
        (!allowNormalized || !a.normalized ||
         s.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
        throw GltfFailure(fmt::format("{}: accessor {}: expected floats{}, found component type {}",
                                      what, index, allowNormalized ? " or normalised integers" : "",
                                      s.componentType));
    int size = componentSize(s.componentType);
    std::vector<float> out;
    // The count comes from the file, but locate has shown that so many elements fit in the buffer,
    // which bounds this allocation.
    out.reserve(s.count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < s.count; ++i) {
        const unsigned char* e = s.first + i * s.stride;
        for (int c = 0; c < components; ++c) {
            // Components lie side by side within an element; the stride applies only from one
            // element to the next.
            const unsigned char* p = e + c * size;
            float f = 0;
            switch (s.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                f = readAt<float>(p);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                f = readAt<std::uint8_t>(p) / 255.0f;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                f = readAt<std::uint16_t>(p) / 65535.0f;
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                // The signed range has one more negative value: -128 / 127 is about -1.008, so it
                // is clamped to -1. The 16-bit case does the same for -32768.
                f = std::max(readAt<std::int8_t>(p) / 127.0f, -1.0f);
                break;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                f = std::max(readAt<std::int16_t>(p) / 32767.0f, -1.0f);
                break;
            default:
                break;
            }
            out.push_back(f);
        }
    }
    return out;
}

// Widens all three unsigned sizes to 32 bits. The values are not compared with a vertex count
// here; that is up to the caller.
std::vector<std::uint32_t> readIndices(const tinygltf::Model& gltf, int index) {
    Span s = locate(gltf, index, 1, "indices");
    std::vector<std::uint32_t> out;
    out.reserve(s.count);
    for (std::size_t i = 0; i < s.count; ++i) {
        const unsigned char* p = s.first + i * s.stride;
        switch (s.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out.push_back(readAt<std::uint8_t>(p));
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            out.push_back(readAt<std::uint16_t>(p));
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            out.push_back(readAt<std::uint32_t>(p));
            break;
        default:
            throw GltfFailure(fmt::format("indices: accessor {}: expected unsigned integers, "
                                          "found component type {}",
                                          index, s.componentType));
        }
    }
    return out;
}

} // namespace refit::detail
