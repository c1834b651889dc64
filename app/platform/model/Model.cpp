/*
 * Looks up nodes by name or index, and tells whether a mesh, material or texture is still held
 * outside the model. The second works by arithmetic on shared_ptr counts, so each holder inside
 * the model has to be counted exactly once.
 */
#include "platform/model/Model.h"

#include "platform/core/Errors.h"

#include <unordered_map>

namespace refit {

const ModelNode* Model::findNode(std::string_view name) const {
    for (auto& n : nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

const ModelNode& Model::node(int index) const {
    return at(nodes, index, "model nodes");
}

bool Model::partsInUse() const {
    // Each part's holders inside the model; a part with more holders than these is held
    // outside it.
    std::unordered_map<const void*, long> own;
    // A material used by several primitives has several holders but holds its own textures only
    // once, so its textures are counted per distinct material. The pointer to a shared_ptr gives
    // access to use_count without adding a holder.
    std::unordered_map<const Material*, const std::shared_ptr<Material>*> distinct;
    auto material = [&](const std::shared_ptr<Material>& m) {
        if (!m)
            return;
        ++own[m.get()];
        distinct.emplace(m.get(), &m);
    };
    for (const auto& m : meshes) {
        if (m.mesh)
            ++own[m.mesh.get()];
        for (const auto& mat : m.materials)
            material(mat);
    }
    for (const auto& mat : materials)
        material(mat);
    for (const auto& t : textures)
        if (t)
            ++own[t.get()];
    for (const auto& [raw, m] : distinct)
        for (const auto& [name, t] : raw->textures())
            if (t)
                ++own[t.get()];
    // A mesh listed once here and held by one MeshFilter has a use_count of 2 against 1 in own, so
    // it is in use.
    auto heldOutside = [&](const auto& part) { return part && part.use_count() > own[part.get()]; };
    for (const auto& m : meshes)
        if (heldOutside(m.mesh))
            return true;
    for (const auto& [raw, m] : distinct) {
        if (heldOutside(*m))
            return true;
        for (const auto& [name, t] : raw->textures())
            if (heldOutside(t))
                return true;
    }
    for (const auto& t : textures)
        if (heldOutside(t))
            return true;
    return false;
}

} // namespace refit
