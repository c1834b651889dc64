#pragma once
// Checked reads of glTF accessors: every offset, stride and count is checked against the buffer
// before a byte is read, so that a malformed file gives a GltfFailure rather than a stray read.

#include <tiny_gltf.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit::detail {

// What is wrong with a glTF file, without the file's name (the loader adds it).
class GltfFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accessor `index` as `components` floats per element (TINYGLTF_TYPE_VEC2/VEC3... given by
// components). Floats are read as they are; with allowNormalized, normalised integer types are
// read as 0..1 (or -1..1). what names the attribute in errors ("POSITION").
std::vector<float> readFloats(const tinygltf::Model& gltf, int index, int components,
                              bool allowNormalized, const std::string& what);

// Accessor `index` as vertex indices (unsigned byte, short or int scalars).
std::vector<std::uint32_t> readIndices(const tinygltf::Model& gltf, int index);

} // namespace refit::detail
