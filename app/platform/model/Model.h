#pragma once
// A model asset: the node tree of a glTF file (names, local transforms, child order), its meshes
// (one Mesh per glTF mesh, one sub-mesh and material slot per primitive) and its materials,
// shared by every object made from it. Coordinates are taken as the file gives them (+Y up,
// counter-clockwise front faces). See GltfLoader.h for reading one and ModelInstance.h for
// making scene objects of it.

#include "platform/assets/Asset.h"
#include "platform/math/Types.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

struct ModelNode {
    std::string name;
    Vec3 translation{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    int mesh = -1;             // index into Model::meshes; -1 for none
    std::vector<int> children; // indices into Model::nodes, in order
};

struct ModelMesh {
    std::shared_ptr<Mesh> mesh;
    // One per sub-mesh of mesh, shared with Model::materials.
    std::vector<std::shared_ptr<Material>> materials;
};

class Model : public Asset {
public:
    std::vector<ModelNode> nodes;
    // The nodes of the model's scene, in order: what instantiating it creates.
    std::vector<int> roots;
    std::vector<ModelMesh> meshes;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Texture>> textures;

    // The first node with this name; nullptr when none.
    const ModelNode* findNode(std::string_view name) const;
    // Throws IndexOutOfRange.
    const ModelNode& node(int index) const;
    // True while a mesh, material or texture of the model has a holder beyond the model's own
    // lists (a renderer of an object made from it, a copy of a material sharing its textures).
    bool partsInUse() const override;
};

} // namespace refit
