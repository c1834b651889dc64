#pragma once
// Writing glTF data into a model's one buffer: the generator and the importer lay their vertex
// and index arrays out the same way.

#include <tiny_gltf.h>

#include <cstddef>

namespace refit::specimen {

// Appends raw bytes to buffer 0 at a 4-byte boundary and adds a view of them; its index.
int addView(tinygltf::Model& m, const void* data, std::size_t bytes, int target);
// Adds an accessor over a view; its index.
int addAccessor(tinygltf::Model& m, int view, int componentType, int type, std::size_t count);

} // namespace refit::specimen
