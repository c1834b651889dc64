/*
 * Keeps the data derived from a mesh's arrays: bounds, normals and index ranges. Changing the
 * arrays alone updates neither bounds nor version; changed() does both.
 */
#include "platform/render/Mesh.h"

#include <glm/geometric.hpp>

namespace refit {

void Mesh::changed() {
    if (positions.empty()) {
        bounds_ = {};
    } else {
        Vec3 lo = positions.front(), hi = positions.front();
        for (auto& p : positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        bounds_ = Aabb::fromMinMax(lo, hi);
    }
    version_ = freshVersion();
}

// Leaves the bounds alone. Triangles with an index past the positions are skipped, as are one or
// two leftover indices.
void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        // The cross product is twice the triangle's area long, so larger triangles weigh more in
        // the sum.
        Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float len = glm::length(n);
        n = len > 0 ? n / len : Vec3(0, 1, 0);
    }
    version_ = freshVersion();
}

void Mesh::releaseAttributes() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<Vec3>().swap(normals);
    std::vector<Vec2>().swap(uvs);
    attributesReleased_ = true;
}

Mesh::SubMesh Mesh::subMesh(std::size_t i) const {
    if (subMeshes.empty())
        return {0, static_cast<std::uint32_t>(indices.size())};
    return subMeshes.at(i);
}

} // namespace refit
