#pragma once
// Reading glTF 2.0 models (JSON .gltf with embedded or separate buffers and images, or binary
// .glb) into Model assets. Everything the file says is checked before it is used: a missing or
// broken file, an index or byte range out of bounds, a cycle in the node tree all give an
// AssetError naming the file and what is wrong; nothing in a file can make the reader crash or
// read outside the assets folder.

#include "platform/model/Model.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace refit {

class AssetStore;

namespace GltfLoader {

// Reads assets/<assetPath>. Files the model refers to (buffers, images) are read from beside it,
// inside the assets folder only. Throws AssetError ("models/x.gltf: ...").
std::shared_ptr<Model> load(const AssetStore& store, const std::string& assetPath);

// Reads a model from memory, JSON or binary (told apart by the binary header). Files it refers
// to are looked up relative to baseDir and read only when they lie inside filesRoot; with an
// empty filesRoot no file is read. label names the model in errors. Throws AssetError.
std::shared_ptr<Model> parse(std::span<const std::uint8_t> bytes, const std::string& label,
                             const std::filesystem::path& baseDir = {},
                             const std::filesystem::path& filesRoot = {});

} // namespace GltfLoader
} // namespace refit
