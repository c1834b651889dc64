#pragma once
// Triangle meshes, CPU side: positions, normals, texture coordinates and index ranges (one per
// material slot). The renderer uploads a mesh when its version changes.

#include "platform/assets/Asset.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace refit {

class Mesh : public Asset {
public:
    struct SubMesh {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;
    // Empty means one range over all indices.
    std::vector<SubMesh> subMeshes;

    // The box around the positions, in the mesh's own space.
    const Aabb& bounds() const { return bounds_; }
    // Recomputes the bounds and marks the mesh changed; call after editing the arrays.
    void changed();
    // Smooth normals from the triangles, when a source gave none.
    void recalculateNormals();
    std::size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
    SubMesh subMesh(std::size_t i) const;
    std::uint64_t version() const { return version_; }

    // A mesh that only the renderer reads once it is on the device (a model's: nothing edits
    // those) lets its normals and texture coordinates go after its upload; positions, indices
    // and sub meshes stay for physics, bounds and framing. Such a mesh is not edited after its
    // first draw: the renderer keeps drawing the uploaded copy and reports the edit.
    void setReleaseAfterUpload(bool release) { releaseAfterUpload_ = release; }
    bool releasesAfterUpload() const { return releaseAfterUpload_; }
    // Frees normals and texture coordinates (the version stays: the device's copy is current).
    void releaseAttributes();
    bool attributesReleased() const { return attributesReleased_; }

private:
    Aabb bounds_;
    std::uint64_t version_ = freshVersion();
    bool releaseAfterUpload_ = false;
    bool attributesReleased_ = false;
};

} // namespace refit
