#include "specimen/SpecimenGenerator.h"

#include "platform/assets/AssetStore.h"
#include "specimen/detail/Fracture.h"

#include <tiny_gltf.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace refit {

namespace fs = std::filesystem;
using specimen::ConvexPolyhedron;
using specimen::DVec3;
using specimen::Random;

namespace {

constexpr int FlintShades = 6;

void checkOptions(const SpecimenOptions& o) {
    if (o.pieces < 1 || o.pieces > MaxSpecimenPieces)
        throw SpecimenError(
            fmt::format("generateSpecimen(): pieces must be between 1 and {}, got {}",
                        MaxSpecimenPieces, o.pieces));
    std::string ext = o.output.extension().string();
    if (o.output.empty() || (ext != ".gltf" && ext != ".glb"))
        throw SpecimenError(
            fmt::format("generateSpecimen(): \"{}\": the output must be a .gltf or .glb file",
                        o.output.string()));
    fs::path dir = o.output.parent_path().empty() ? fs::path(".") : o.output.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw SpecimenError(fmt::format("generateSpecimen(): {}: the folder {} does not exist",
                                        o.output.string(), dir.string()));
    if (::access(dir.c_str(), W_OK) != 0)
        throw SpecimenError(fmt::format("generateSpecimen(): {}: the folder {} is not writable",
                                        o.output.string(), dir.string()));
}

// Appends raw bytes to the buffer at a 4-byte boundary and adds a view of them.
int addView(tinygltf::Model& m, const void* data, std::size_t bytes, int target) {
    auto& buffer = m.buffers[0].data;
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

// A piece's mesh: each face a fan of triangles with the face's own normal, vertices relative to
// centre; texture coordinates project the specimen's own coordinates on the plane most facing
// the face, so that a texture runs on across neighbouring pieces.
int addPieceMesh(tinygltf::Model& m, const ConvexPolyhedron& piece, const DVec3& centre,
                 const std::string& name, int material) {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    for (const auto& face : piece.faces()) {
        auto first = static_cast<std::uint32_t>(positions.size() / 3);
        DVec3 n = face.normal;
        DVec3 an = glm::abs(n);
        for (const DVec3& p : face.points) {
            DVec3 local = p - centre;
            positions.insert(positions.end(),
                             {static_cast<float>(local.x), static_cast<float>(local.y),
                              static_cast<float>(local.z)});
            normals.insert(normals.end(), {static_cast<float>(n.x), static_cast<float>(n.y),
                                           static_cast<float>(n.z)});
            glm::dvec2 uv = an.x >= an.y && an.x >= an.z ? glm::dvec2(p.z, p.y)
                            : an.y >= an.z               ? glm::dvec2(p.x, p.z)
                                                         : glm::dvec2(p.x, p.y);
            uvs.insert(uvs.end(), {static_cast<float>(uv.x + 0.5), static_cast<float>(uv.y + 0.5)});
        }
        for (std::uint32_t i = 1; i + 1 < face.points.size(); ++i)
            indices.insert(indices.end(), {first, first + i, first + i + 1});
    }
    std::size_t count = positions.size() / 3;
    std::vector<double> lo(3, 1e30), hi(3, -1e30);
    for (std::size_t v = 0; v < count; ++v)
        for (int k = 0; k < 3; ++k) {
            lo[static_cast<std::size_t>(k)] = std::min<double>(
                lo[static_cast<std::size_t>(k)], positions[3 * v + static_cast<std::size_t>(k)]);
            hi[static_cast<std::size_t>(k)] = std::max<double>(
                hi[static_cast<std::size_t>(k)], positions[3 * v + static_cast<std::size_t>(k)]);
        }

    tinygltf::Primitive prim;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    prim.material = material;
    int view = addView(m, positions.data(), positions.size() * sizeof(float),
                       TINYGLTF_TARGET_ARRAY_BUFFER);
    prim.attributes["POSITION"] =
        addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
    m.accessors.back().minValues = lo;
    m.accessors.back().maxValues = hi;
    view = addView(m, normals.data(), normals.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    prim.attributes["NORMAL"] =
        addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
    view = addView(m, uvs.data(), uvs.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    prim.attributes["TEXCOORD_0"] =
        addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, count);
    if (count < 65536) {
        std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
        view = addView(m, shorts.data(), shorts.size() * sizeof(std::uint16_t),
                       TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        prim.indices = addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                   TINYGLTF_TYPE_SCALAR, indices.size());
    } else {
        view = addView(m, indices.data(), indices.size() * sizeof(std::uint32_t),
                       TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        prim.indices = addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                   TINYGLTF_TYPE_SCALAR, indices.size());
    }
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(prim);
    m.meshes.push_back(mesh);
    return static_cast<int>(m.meshes.size() - 1);
}

// Grey-brown flint shades around a dark base, varied by the seed.
void addMaterials(tinygltf::Model& m, Random& random) {
    for (int i = 0; i < FlintShades; ++i) {
        double light = random.range(0.16, 0.36);
        double warm = random.range(0.0, 0.05);
        tinygltf::Material mat;
        mat.name = fmt::format("Flint_{}", i);
        mat.pbrMetallicRoughness.baseColorFactor = {light + warm, light + warm * 0.5, light, 1.0};
        mat.pbrMetallicRoughness.metallicFactor = 0.0;
        mat.pbrMetallicRoughness.roughnessFactor = random.range(0.45, 0.7);
        m.materials.push_back(mat);
    }
}

} // namespace

SpecimenSummary generateSpecimen(const SpecimenOptions& options) {
    checkOptions(options);
    Random random(options.seed);
    ConvexPolyhedron nodule = specimen::makeNodule(random);
    std::vector<DVec3> sites = specimen::scatterSites(nodule, options.pieces, random);
    std::vector<ConvexPolyhedron> cells = specimen::voronoiCells(nodule, sites);

    struct Piece {
        const ConvexPolyhedron* cell;
        DVec3 centre;
        double volume;
    };
    std::vector<Piece> pieces;
    for (auto& cell : cells) {
        if (cell.empty())
            throw SpecimenError("generateSpecimen(): a piece came out empty; try another seed");
        pieces.push_back({&cell, cell.centroid(), cell.volume()});
    }
    // Innermost first: the exploded view takes the pieces in reverse, outer ones first.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return glm::length(a.centre) < glm::length(b.centre);
    });

    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "refit specimen generator";
    m.buffers.emplace_back();
    addMaterials(m, random);

    tinygltf::Node root;
    root.name = "Specimen";
    m.nodes.push_back(root);
    SpecimenSummary summary;
    summary.pieces = static_cast<int>(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string name = fmt::format("Piece_{:03}", i);
        int material = static_cast<int>(random.next() % FlintShades);
        tinygltf::Node node;
        node.name = name;
        // The stored translation is what the mesh is relative to, so both use the float centre.
        DVec3 centre = DVec3(glm::vec3(pieces[i].centre));
        node.translation = {centre.x, centre.y, centre.z};
        node.mesh = addPieceMesh(m, *pieces[i].cell, centre, name, material);
        m.nodes.push_back(node);
        m.nodes[0].children.push_back(static_cast<int>(m.nodes.size() - 1));
        summary.volume += pieces[i].volume;
    }
    tinygltf::Scene scene;
    scene.name = "Specimen";
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    summary.noduleVolume = nodule.volume();
    DVec3 lo, hi;
    nodule.boundingBox(lo, hi);
    summary.longestAxis = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});

    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    bool binary = options.output.extension() == ".glb";
    if (!writer.WriteGltfSceneToStream(&m, out, !binary, binary))
        throw SpecimenError(
            fmt::format("generateSpecimen(): {}: the glTF writer failed", options.output.string()));
    try {
        writeFileAtomically(options.output, out.str());
    } catch (const std::exception& e) {
        throw SpecimenError(fmt::format("generateSpecimen(): {}: cannot write the file ({})",
                                        options.output.string(), e.what()));
    }
    return summary;
}

} // namespace refit
