#pragma once
// Writing glTF data into a model's one buffer, and the model into its file: the generator, the
// importer and the title model lay their arrays out and write their files the same way.

#include <tiny_gltf.h>

#include <cstddef>
#include <filesystem>

namespace refit::specimen {

// Appends raw bytes to buffer 0 at a 4-byte boundary and adds a view of them; its index.
int addView(tinygltf::Model& m, const void* data, std::size_t bytes, int target);
// Adds an accessor over a view; its index.
int addAccessor(tinygltf::Model& m, int view, int componentType, int type, std::size_t count);
// Writes the model whole or not at all: GLB for a ".glb" file, glTF JSON otherwise (indented when
// pretty). False when the glTF writer fails; a failed write throws (writeFileAtomically's
// AssetError) and leaves the file as it was.
bool writeModel(tinygltf::Model& m, const std::filesystem::path& file, bool pretty = true);

} // namespace refit::specimen
