/*
 * Packs arrays into a model's first buffer, describes them with views and accessors, and
 * serialises the result; the index addView returns is what addAccessor takes as its view.
 */
#include "specimen/detail/GltfBuffers.h"

#include "platform/assets/AssetStore.h"

#include <sstream>

namespace refit::specimen {

int addView(tinygltf::Model& m, const void* data, std::size_t bytes, int target) {
    auto& buffer = m.buffers[0].data;
    // The padding goes in before the offset is read: a buffer holding 10 bytes grows to 12 and the
    // view starts at 12. The caller must have created buffers[0] already.
    while (buffer.size() % 4 != 0)
        buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return static_cast<int>(m.bufferViews.size() - 1);
}

int addAccessor(tinygltf::Model& m, int view, int componentType, int type, std::size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

bool writeModel(tinygltf::Model& m, const std::filesystem::path& file, bool pretty) {
    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    const bool binary = file.extension() == ".glb";
    // Indentation applies to JSON alone, so pretty is dropped for a binary file.
    if (!writer.WriteGltfSceneToStream(&m, stream, pretty && !binary, binary))
        return false;
    writeFileAtomically(file, stream.str());
    return true;
}

} // namespace refit::specimen
