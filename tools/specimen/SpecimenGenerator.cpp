/*
 * Turns one knapping run into a glTF file and a summary of its pieces. generateSpecimen checks the
 * options, runs the knapping, takes one mesh per piece, then centres and scales them together
 * before anything is exported. Meshes and summary entries are indexed in removal order with the
 * core last, while nodes are written in the reverse order, so the two indices run against each
 * other. The helpers append to a single tinygltf model and return the index of what they added, so
 * a change made through back() has to follow its call at once.
 */
#include "specimen/SpecimenGenerator.h"

#include "specimen/detail/FlintTextures.h"
#include "specimen/detail/Knapping.h"
#include "specimen/detail/PieceMesh.h"

#include "specimen/detail/GltfBuffers.h"

#include <tiny_gltf.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace refit {

namespace fs = std::filesystem;
using specimen::DVec3;
using specimen::Random;

namespace {

using specimen::addAccessor;
using specimen::addView;

// These are positions in the model's material list, so they have to match the order in which
// addMaterials pushes the two materials.
constexpr int CortexMaterial = 0;
constexpr int FlintMaterial = 1;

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
    // A bare file name such as "a.glb" has an empty parent path, which stands for the current
    // folder.
    fs::path dir = o.output.parent_path().empty() ? fs::path(".") : o.output.parent_path();
    // With an error code, a path that cannot be examined gives false and ends in the SpecimenError
    // below instead of a filesystem exception.
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw SpecimenError(fmt::format("generateSpecimen(): {}: the folder {} does not exist",
                                        o.output.string(), dir.string()));
    // The folder itself must be writable because the output is made as a temporary file and then
    // renamed. Checking here reports it before the long knapping run.
    if (::access(dir.c_str(), W_OK) != 0)
        throw SpecimenError(fmt::format("generateSpecimen(): {}: the folder {} is not writable",
                                        o.output.string(), dir.string()));
}

// A piece between meshing and export. flake indexes the knapping's flakes and is -1 for the core,
// which has no blow, termination or flake measurements to read.
struct Finished {
    specimen::PieceMesh mesh;
    specimen::Phase phase = specimen::Phase::Core;
    int flake = -1;
};

// count is the number of vertices, not of floats: 100 vertices of VEC3 are 300 floats and 1200
// bytes, but an accessor count of 100.
int addAttribute(tinygltf::Model& m, const std::vector<float>& data, int type, std::size_t count) {
    int view = addView(m, data.data(), data.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    return addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, count);
}

int addIndices(tinygltf::Model& m, const std::vector<std::uint32_t>& indices,
               std::size_t vertices) {
    // With at most 65535 vertices the highest index is 65534, so 16 bits are enough and 65535,
    // which glTF keeps for primitive restart, is not used. Larger pieces take 32-bit indices.
    if (vertices < 65536) {
        std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
        int view = addView(m, shorts.data(), shorts.size() * sizeof(std::uint16_t),
                           TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        return addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                           indices.size());
    }
    int view = addView(m, indices.data(), indices.size() * sizeof(std::uint32_t),
                       TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    return addAccessor(m, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                       indices.size());
}

// A piece's mesh, vertices relative to centre: one primitive per material it has.
int addPieceMesh(tinygltf::Model& m, const specimen::PieceMesh& piece, const DVec3& centre,
                 const std::string& name) {
    std::size_t count = piece.positions.size();
    std::vector<float> positions, normals, uvs;
    std::vector<double> lo(3, 1e30), hi(3, -1e30);
    for (std::size_t v = 0; v < count; ++v) {
        // The subtraction is done in double and narrowed afterwards, so the small offsets keep
        // more precision than two rounded floats would give.
        glm::vec3 p(piece.positions[v] - centre);
        for (int k = 0; k < 3; ++k) {
            positions.push_back(p[k]);
            lo[static_cast<std::size_t>(k)] =
                std::min<double>(lo[static_cast<std::size_t>(k)], p[k]);
            hi[static_cast<std::size_t>(k)] =
                std::max<double>(hi[static_cast<std::size_t>(k)], p[k]);
            normals.push_back(piece.normals[v][k]);
        }
        uvs.insert(uvs.end(), {piece.uvs[v].x, piece.uvs[v].y});
    }
    int position = addAttribute(m, positions, TINYGLTF_TYPE_VEC3, count);
    // back() is the position accessor only until the next addAttribute call. glTF requires the
    // bounds on POSITION, and they are taken from the narrowed floats that are stored.
    m.accessors.back().minValues = lo;
    m.accessors.back().maxValues = hi;
    int normal = addAttribute(m, normals, TINYGLTF_TYPE_VEC3, count);
    int uv = addAttribute(m, uvs, TINYGLTF_TYPE_VEC2, count);
    tinygltf::Mesh mesh;
    mesh.name = name;
    // Both primitives share the three vertex accessors and differ in their indices and material. A
    // piece without cortex gets a single flint primitive, since an empty list is skipped.
    for (auto [list, material] :
         {std::pair{&piece.cortex, CortexMaterial}, std::pair{&piece.flint, FlintMaterial}}) {
        if (list->empty())
            continue;
        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = material;
        prim.attributes["POSITION"] = position;
        prim.attributes["NORMAL"] = normal;
        prim.attributes["TEXCOORD_0"] = uv;
        prim.indices = addIndices(m, *list, count);
        mesh.primitives.push_back(prim);
    }
    m.meshes.push_back(mesh);
    return static_cast<int>(m.meshes.size() - 1);
}

// Adds an image, a sampler and a texture, and returns the texture's index, which is what a
// material refers to. The PNG bytes go into the buffer as they are.
int addImage(tinygltf::Model& m, const std::string& name, const std::string& png, bool clamp) {
    tinygltf::Image image;
    image.name = name;
    image.mimeType = "image/png";
    image.bufferView = addView(m, png.data(), png.size(), 0);
    // Image data is neither vertex nor index data, so its view must carry no buffer target.
    m.bufferViews.back().target = 0;
    m.images.push_back(image);
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = sampler.wrapT =
        clamp ? TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE : TINYGLTF_TEXTURE_WRAP_REPEAT;
    m.samplers.push_back(sampler);
    tinygltf::Texture texture;
    texture.name = name;
    texture.source = static_cast<int>(m.images.size() - 1);
    texture.sampler = static_cast<int>(m.samplers.size() - 1);
    m.textures.push_back(texture);
    return static_cast<int>(m.textures.size() - 1);
}

// Cortex: chalk-pale, rough and pitted. Flint: dark, glossy, a little translucent, its ripples in
// a normal map laid out around each point of percussion.
void addMaterials(tinygltf::Model& m, std::uint64_t seed) {
    // The ripple map is clamped at its edges, while the two cortex maps repeat, so their texture
    // coordinates may run past 0 to 1.
    int ripples = addImage(m, "Ripples", specimen::rippleNormalMap(512, seed), true);
    int relief = addImage(m, "CortexRelief", specimen::cortexNormalMap(256, seed), false);
    int colour = addImage(m, "CortexColour", specimen::cortexColourMap(256, seed), false);

    // Cortex is pushed before flint to agree with CortexMaterial and FlintMaterial. Its white base
    // factor leaves the colour texture unchanged, whereas flint has no colour texture and takes
    // its colour from the factor alone.
    tinygltf::Material cortex;
    cortex.name = "Cortex";
    cortex.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    cortex.pbrMetallicRoughness.baseColorTexture.index = colour;
    cortex.pbrMetallicRoughness.metallicFactor = 0.0;
    cortex.pbrMetallicRoughness.roughnessFactor = 0.95;
    cortex.normalTexture.index = relief;
    cortex.normalTexture.scale = 1.0;
    m.materials.push_back(cortex);

    tinygltf::Material flint;
    flint.name = "Flint";
    flint.pbrMetallicRoughness.baseColorFactor = {0.17, 0.155, 0.15, 1.0};
    flint.pbrMetallicRoughness.metallicFactor = 0.0;
    flint.pbrMetallicRoughness.roughnessFactor = 0.18;
    flint.normalTexture.index = ripples;
    flint.normalTexture.scale = 0.7;
    tinygltf::Value::Object extras;
    extras["translucency"] = tinygltf::Value(0.55);
    flint.extras = tinygltf::Value(extras);
    m.materials.push_back(flint);
}

} // namespace

SpecimenSummary generateSpecimen(const SpecimenOptions& options) {
    checkOptions(options);
    if (options.resolution < 24 || options.resolution > 600)
        throw SpecimenError(fmt::format(
            "generateSpecimen(): the grid resolution must be between 24 and 600, got {}",
            options.resolution));
    Random random(options.seed);
    specimen::KnappingOptions knappingOptions;
    // The core counts as a piece but is not struck off: 103 pieces need 102 removals, and a single
    // piece needs none.
    knappingOptions.removals = options.pieces - 1;
    knappingOptions.resolution = options.resolution;
    std::vector<Finished> finished;
    std::unique_ptr<specimen::Knapping> knapping;
    try {
        knapping = std::make_unique<specimen::Knapping>(knappingOptions, random);
        knapping->run();
    } catch (const std::runtime_error& e) {
        throw SpecimenError(fmt::format("generateSpecimen(): {}", e.what()));
    }
    std::vector<specimen::PieceMesh> meshes =
        specimen::buildPieceMeshes(*knapping, options.tolerance);
    for (std::size_t label = 0; label < meshes.size(); ++label) {
        Finished f;
        // A mesh's label is also its flake's index. Labels past the last flake belong to the core,
        // so with 102 flakes label 102 gets -1.
        f.flake = label < knapping->flakes().size() ? static_cast<int>(label) : -1;
        f.phase = f.flake < 0 ? specimen::Phase::Core : knapping->flakes()[label].phase;
        f.mesh = std::move(meshes[label]);
        finished.push_back(std::move(f));
    }

    // Centre the whole on its volume's centre and make its longest side one unit.
    double total = 0;
    DVec3 weighted(0), lo(1e30), hi(-1e30);
    for (const Finished& f : finished) {
        DVec3 c;
        double v = f.mesh.volume(&c);
        // Twelve indices are four triangles, the fewest that can close a solid. The volume check
        // also keeps the division by total below from being one by zero.
        if (v <= 0 || f.mesh.cortex.size() + f.mesh.flint.size() < 12)
            throw SpecimenError("generateSpecimen(): a piece came out empty; try another seed");
        total += v;
        // Weighting by volume gives the centre of the whole: volumes 3 and 1 centred at x = 0 and
        // x = 4 give 4 / 4 = 1.
        weighted += v * c;
        for (const DVec3& p : f.mesh.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    DVec3 centre = weighted / total;
    // One factor for all three axes keeps the proportions: a box of 2 by 1.2 by 1 gets 0.5 and
    // becomes 1 by 0.6 by 0.5.
    double scale = 1.0 / std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    for (Finished& f : finished)
        for (DVec3& p : f.mesh.positions)
            p = (p - centre) * scale;
    // The flakes' own points are still in the knapping's space, so they need the same mapping the
    // mesh vertices have just had.
    auto toSpecimen = [&](const DVec3& p) { return (p - centre) * scale; };

    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "refit specimen generator";
    m.buffers.emplace_back();
    addMaterials(m, options.seed);

    tinygltf::Node root;
    root.name = "Specimen";
    // The root has to be node 0: the pieces are added to nodes[0] and the scene names node 0.
    m.nodes.push_back(root);
    SpecimenSummary summary;
    summary.pieces = static_cast<int>(finished.size());
    summary.removals.resize(finished.size());
    // Hierarchy order: the core first, the first flake struck last.
    for (std::size_t n = 0; n < finished.size(); ++n) {
        // With 103 pieces, n = 0 gives r = 102, the core as Piece_000, and n = 102 gives r = 0,
        // the first flake struck as Piece_102.
        std::size_t r = finished.size() - 1 - n; // removal order
        Finished& f = finished[r];
        std::string name = fmt::format("Piece_{:03}", n);
        DVec3 c;
        double volume = f.mesh.volume(&c);
        // The stored translation is what the mesh is relative to, so both use the float centre.
        DVec3 at = DVec3(glm::vec3(c));
        tinygltf::Node node;
        node.name = name;
        node.translation = {at.x, at.y, at.z};
        node.mesh = addPieceMesh(m, f.mesh, at, name);
        m.nodes.push_back(node);
        m.nodes[0].children.push_back(static_cast<int>(m.nodes.size() - 1));
        summary.volume += volume;

        SpecimenPiece& info = summary.removals[r];
        info.node = name;
        info.phase = specimen::phaseName(f.phase);
        info.volume = volume;
        double outside = f.mesh.outerArea + f.mesh.scarArea;
        // A piece with no outer or scar area would divide by zero, so its share is set to 0.
        info.cortex = outside > 0 ? f.mesh.outerArea / outside : 0;
        if (f.flake >= 0) {
            const specimen::Flake& flake = knapping->flakes()[static_cast<std::size_t>(f.flake)];
            info.hinge = flake.termination == specimen::Termination::Hinge;
            // Flake measurements are lengths in the knapping's space and take the scale once. The
            // bulb is added to the thickness before scaling.
            info.length = flake.length * scale;
            info.width = flake.width * scale;
            info.thickness = (flake.thickness + flake.bulb) * scale;
            // The point of percussion, on the piece as it came away (the blow's point may
            // have been left on the core by a sliver that stayed).
            DVec3 p = toSpecimen(flake.origin);
            // Every vertex is tried and the nearest one replaces the blow's point, so the marker
            // lies on the piece's surface.
            DVec3 best = p;
            double nearest = 1e30;
            for (const DVec3& q : f.mesh.positions)
                if (double d = glm::length(q - p); d < nearest) {
                    nearest = d;
                    best = q;
                }
            p = best;
            // A direction needs neither the centring nor the scale, so it is negated without going
            // through toSpecimen.
            DVec3 up = -flake.along; // the platform faces against the blow
            std::copy(&p.x, &p.x + 3, info.platform);
            std::copy(&up.x, &up.x + 3, info.platformNormal);
        } else {
            // The core's measurements are the sides of its bounding box, and its platform point is
            // the middle of the box's +x face.
            DVec3 size(0);
            DVec3 plo(1e30), phi(-1e30);
            for (const DVec3& p : f.mesh.positions) {
                plo = glm::min(plo, p);
                phi = glm::max(phi, p);
            }
            size = phi - plo;
            info.length = size.x;
            info.width = size.y;
            info.thickness = size.z;
            DVec3 top((phi.x), 0.5 * (plo.y + phi.y), 0.5 * (plo.z + phi.z));
            std::copy(&top.x, &top.x + 3, info.platform);
            // The normal becomes +x. Its default is (0, 1, 0), so y must be cleared, while z is
            // already 0.
            info.platformNormal[0] = 1;
            info.platformNormal[1] = 0;
        }
    }
    // Each piece is compared with all the others, at most 400 times 400 steps. For the phases
    // opening, shaping, shaping the last piece gets index 1 and count 2. This needs every phase
    // name filled in by the loop above.
    for (std::size_t r = 0; r < finished.size(); ++r) {
        int index = 0, count = 0;
        for (std::size_t q = 0; q < finished.size(); ++q)
            if (summary.removals[q].phase == summary.removals[r].phase) {
                index += q < r ? 1 : 0;
                ++count;
            }
        summary.removals[r].phaseIndex = index;
        summary.removals[r].phaseCount = count;
    }
    tinygltf::Scene scene;
    scene.name = "Specimen";
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    // A volume takes the scale three times: a scale of 0.5 leaves an eighth of it.
    summary.noduleVolume = knapping->noduleVolume() * scale * scale * scale;
    summary.longestAxis = 1.0;

    bool written = false;
    // The writer can fail by throwing or by returning false, and both ways end in a SpecimenError
    // that names the output.
    try {
        written = specimen::writeModel(m, options.output);
    } catch (const std::exception& e) {
        throw SpecimenError(fmt::format("generateSpecimen(): {}: cannot write the file ({})",
                                        options.output.string(), e.what()));
    }
    if (!written)
        throw SpecimenError(
            fmt::format("generateSpecimen(): {}: the glTF writer failed", options.output.string()));
    return summary;
}

} // namespace refit
