/*
 * Makes a lighter copy of a glTF or GLB model by simplifying its triangles to a tolerance derived
 * from a size in screen pixels. makeTitleModel() loads the input, gets the tolerance through
 * longestSide(), then rebuilds the binary data: image views first, then vertices and indices for
 * each group of primitives. The source model m is only read while out is filled, because the
 * accessor and view numbers in m keep their meaning only there. The helpers check ranges before
 * meshoptimizer gets the data and report faults through Failure. The output is written last, so
 * input rejected on the way produces no file.
 */
#include "specimen/TitleModel.h"

#include "specimen/detail/GltfBuffers.h"

#include <tiny_gltf.h>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace refit {

namespace {

// Holds a reference to the caller's path, so it must not outlive the options it was built from.
// Since the call operator never returns, the checks below need no return or else after a failure.
struct Failure {
    const std::filesystem::path& file;
    [[noreturn]] void operator()(const std::string& what) const {
        throw TitleModelError(fmt::format("makeTitleModel(): {}: {}", file.string(), what));
    }
};

// An accessor's elements packed one after another, whatever the view's stride.
std::vector<unsigned char> readAccessor(const tinygltf::Model& m, int index, const Failure& fail) {
    // The index comes straight from the file, and glTF loaders use -1 for a missing reference, so
    // both ends of the range are tested before the lookup.
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        fail(fmt::format("accessor {} does not exist", index));
    const auto& a = m.accessors[index];
    if (a.sparse.isSparse)
        fail(fmt::format("accessor {}: sparse accessors are not supported", index));
    int componentSize = tinygltf::GetComponentSizeInBytes(a.componentType);
    int components = tinygltf::GetNumComponentsInType(a.type);
    // The size helpers give -1 for a type they don't know. A negative value converted to size_t
    // below would turn into a huge element size.
    if (componentSize <= 0 || components <= 0 || a.bufferView < 0 ||
        a.bufferView >= static_cast<int>(m.bufferViews.size()))
        fail(fmt::format("accessor {}: no valid type or buffer view", index));
    const auto& view = m.bufferViews[a.bufferView];
    std::size_t element = static_cast<std::size_t>(componentSize) * components;
    // A byteStride of 0 means the elements are tightly packed, so the step equals the element
    // size.
    std::size_t stride = view.byteStride ? view.byteStride : element;
    const auto& buffer = m.buffers.at(view.buffer).data;
    std::size_t start = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: ten elements of 12 bytes at
    // stride 32 end at 32 * 9 + 12 = 300, not 320. The range must fit both the buffer and the
    // view. The count is tested first because count - 1 would wrap around for an empty accessor.
    if (a.count > 0 && (start + stride * (a.count - 1) + element > buffer.size() ||
                        a.byteOffset + stride * (a.count - 1) + element > view.byteLength))
        fail(fmt::format("accessor {}: runs past its buffer view", index));
    std::vector<unsigned char> out(element * a.count);
    for (std::size_t i = 0; i < a.count; ++i)
        std::memcpy(out.data() + i * element, buffer.data() + start + i * stride, element);
    return out;
}

// Widens indices of 1, 2 or 4 bytes to unsigned and proves each one below the vertex count.
// meshoptimizer uses them to address vertex arrays without reporting bad ones, so this check has
// to come before any call to it.
std::vector<unsigned> readIndices(const tinygltf::Model& m, int index, std::size_t vertices,
                                  const Failure& fail) {
    auto bytes = readAccessor(m, index, fail);
    const auto& a = m.accessors[index];
    std::vector<unsigned> out(a.count);
    for (std::size_t i = 0; i < a.count; ++i) {
        switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out[i] = bytes[i];
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            // Copied with memcpy because the byte vector's contents are not uint16_t objects; the
            // packed layout puts index i at byte 2 * i.
            std::uint16_t v;
            std::memcpy(&v, bytes.data() + 2 * i, 2);
            out[i] = v;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            std::memcpy(&out[i], bytes.data() + 4 * i, 4);
            break;
        default:
            fail(fmt::format("accessor {}: indices must be unsigned integers", index));
        }
        // With 100 vertices the highest index accepted is 99.
        if (out[i] >= vertices)
            fail(
                fmt::format("accessor {}: index {} past the {} vertices", index, out[i], vertices));
    }
    if (out.size() % 3 != 0)
        fail(fmt::format("accessor {}: {} indices are not whole triangles", index, out.size()));
    return out;
}

// A node carries either a full matrix or separate translation, rotation and scale. Absent parts
// have size 0 in the loaded node and count as identity.
glm::mat4 localMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        // glTF stores matrices column by column, as glm does, so the 16 doubles load without a
        // transpose.
        glm::dmat4 d = glm::make_mat4(n.matrix.data());
        return glm::mat4(d);
    }
    // Each step multiplies on the right, giving T * R * S, so a vertex is scaled first, then
    // rotated, then moved, as glTF requires.
    glm::mat4 t(1.0f);
    if (n.translation.size() == 3)
        t = glm::translate(t, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF orders a quaternion x, y, z, w while this glm constructor takes w first, hence element
    // 3 in front.
    if (n.rotation.size() == 4)
        t *= glm::mat4_cast(
            glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                      static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3)
        t = glm::scale(t, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return t;
}

// The longest side of the whole model as placed by its nodes, so every piece gets the same
// tolerance in pixels however small it is.
double longestSide(const tinygltf::Model& m, const Failure& fail) {
    // The bounds start inverted, so the first vertex replaces both. If none is read, lo.x stays
    // above hi.x, which the check after the walk uses to detect an empty model.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    std::vector<bool> seen(m.nodes.size(), false);
    std::vector<std::pair<int, glm::mat4>> stack;
    for (const auto& scene : m.scenes)
        for (int n : scene.nodes)
            stack.emplace_back(n, glm::mat4(1.0f));
    if (m.scenes.empty())
        for (std::size_t n = 0; n < m.nodes.size(); ++n)
            stack.emplace_back(static_cast<int>(n), glm::mat4(1.0f));
    // Walks the hierarchy with an explicit stack of node and parent transform. Marking nodes as
    // seen keeps a file whose children form a cycle from looping forever.
    while (!stack.empty()) {
        auto [index, parent] = stack.back();
        stack.pop_back();
        if (index < 0 || index >= static_cast<int>(m.nodes.size()) || seen[index])
            continue;
        seen[index] = true;
        const auto& node = m.nodes[index];
        glm::mat4 world = parent * localMatrix(node);
        // A mesh used by several nodes is measured once for each, under that node's own transform,
        // since every placement can extend the bounds.
        if (node.mesh >= 0 && node.mesh < static_cast<int>(m.meshes.size()))
            for (const auto& p : m.meshes[node.mesh].primitives) {
                auto it = p.attributes.find("POSITION");
                if (it == p.attributes.end())
                    continue;
                auto bytes = readAccessor(m, it->second, fail);
                for (std::size_t i = 0; i + 12 <= bytes.size(); i += 12) {
                    glm::vec3 v;
                    std::memcpy(&v, bytes.data() + i, 12);
                    glm::vec3 w(world * glm::vec4(v, 1.0f));
                    lo = glm::min(lo, w);
                    hi = glm::max(hi, w);
                }
            }
        for (int c : node.children)
            stack.emplace_back(c, world);
    }
    if (lo.x > hi.x)
        fail("no mesh with positions in its scenes");
    glm::vec3 size = hi - lo;
    return std::max({size.x, size.y, size.z});
}

} // namespace

TitleModelSummary makeTitleModel(const TitleModelOptions& options) {
    Failure fail{options.input};
    // Written as a negated comparison so that a NaN would be refused too. The lower limit also
    // keeps the division for the tolerance away from zero.
    if (!(options.screenPixels >= 1))
        fail(fmt::format("screen size {} pixels: expected at least 1", options.screenPixels));

    // The images are copied as they are stored, never decoded and encoded again.
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    tinygltf::Model m;
    std::string err, warn;
    bool binary = options.input.extension() == ".glb";
    bool ok = binary ? reader.LoadBinaryFromFile(&m, &err, &warn, options.input.string())
                     : reader.LoadASCIIFromFile(&m, &err, &warn, options.input.string());
    if (!ok)
        fail(err.empty() ? std::string("not a glTF file") : err);
    // Animations and skins refer to accessors of their own. The accessor list is rebuilt below
    // from mesh data alone, so those references would end up pointing at the wrong entries.
    if (!m.animations.empty() || !m.skins.empty())
        fail("animations and skins are not supported");

    TitleModelSummary summary;
    // Half a pixel when the longest side spans screenPixels: a side of 2 units over 1000 pixels
    // gives 0.5 * 2 / 1000 = 0.001 units.
    summary.tolerance = 0.5 * longestSide(m, fail) / options.screenPixels;

    // The copy keeps nodes, materials and the order of meshes and primitives, so their indices
    // match m. Its references to views and accessors are stale once the lists are cleared, and
    // each must be replaced below before writing.
    tinygltf::Model out = m;
    out.buffers.assign(1, tinygltf::Buffer{});
    out.bufferViews.clear();
    out.accessors.clear();
    for (auto& image : out.images)
        if (image.bufferView >= 0) {
            // image.bufferView still numbers a view of m here; the line after the check replaces
            // it with the new number in out.
            const auto& view = m.bufferViews.at(image.bufferView);
            const auto& data = m.buffers.at(view.buffer).data;
            if (view.byteOffset + view.byteLength > data.size())
                fail(fmt::format("image \"{}\": its buffer view runs past the buffer", image.name));
            image.bufferView =
                specimen::addView(out, data.data() + view.byteOffset, view.byteLength, 0);
        }

    for (std::size_t meshIndex = 0; meshIndex < m.meshes.size(); ++meshIndex) {
        const auto& mesh = m.meshes[meshIndex];
        auto where = [&](std::size_t p) {
            return fmt::format("mesh {} \"{}\" primitive {}", meshIndex, mesh.name, p);
        };
        // Primitives over the same vertices (one per material) are simplified apart with their
        // shared edges locked, so no crack opens between them; their vertices stay shared.
        std::map<std::map<std::string, int>, std::vector<std::size_t>> groups;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const auto& prim = mesh.primitives[p];
            if (prim.mode != TINYGLTF_MODE_TRIANGLES || prim.indices < 0)
                fail(where(p) + ": only indexed triangles can be simplified");
            // Morph targets hold one displacement per vertex and would no longer match once
            // vertices are dropped and reordered.
            if (!prim.targets.empty())
                fail(where(p) + ": morph targets are not supported");
            groups[prim.attributes].push_back(p);
        }
        for (const auto& [attributes, members] : groups) {
            auto position = attributes.find("POSITION");
            if (position == attributes.end())
                fail(where(members[0]) + ": no POSITION attribute");
            const auto& pa = m.accessors.at(position->second);
            // The positions are read below as floats with a step of 12 bytes, which holds only for
            // this type.
            if (pa.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || pa.type != TINYGLTF_TYPE_VEC3)
                fail(where(members[0]) + ": POSITION must be three floats");
            std::size_t vertices = pa.count;
            auto positionBytes = readAccessor(m, position->second, fail);
            const auto* positions = reinterpret_cast<const float*>(positionBytes.data());
            float scale = meshopt_simplifyScale(positions, vertices, 12);
            // meshopt_simplify takes its error as a fraction of the mesh's extent, so the
            // tolerance is divided by that extent: 0.001 over an extent of 0.5 gives 0.002. If all
            // points coincide the extent is 0, and the error becomes 0 instead of a division by
            // zero.
            float relative = scale > 0 ? static_cast<float>(summary.tolerance) / scale : 0.0f;

            std::vector<std::vector<unsigned>> simplified;
            // Joins the kept triangles of the whole group, still in the old vertex numbering, so
            // that one remap serves all its primitives.
            std::vector<unsigned> all;
            for (std::size_t p : members) {
                auto indices = readIndices(m, mesh.primitives[p].indices, vertices, fail);
                summary.trianglesBefore += indices.size() / 3;
                std::vector<unsigned> kept(indices.size());
                // The target count of 0 leaves the error limit and the locked borders to decide
                // where simplification stops. The result uses existing vertices and makes no new
                // ones, so normals, UVs and other attributes can be copied as they are.
                kept.resize(meshopt_simplify(kept.data(), indices.data(), indices.size(), positions,
                                             vertices, 12, 0, relative, meshopt_SimplifyLockBorder,
                                             nullptr));
                // Reorders triangles for the vertex cache. This has to precede the fetch remap,
                // which numbers vertices by the triangle order it finds.
                meshopt_optimizeVertexCache(kept.data(), kept.data(), kept.size(), vertices);
                summary.trianglesAfter += kept.size() / 3;
                all.insert(all.end(), kept.begin(), kept.end());
                simplified.push_back(std::move(kept));
            }
            // Counted once per group, because its primitives share the vertices; triangles are
            // added per primitive.
            summary.verticesBefore += vertices;

            // Only the vertices still used are written, in the order the triangles use them.
            std::vector<unsigned> remap(vertices);
            // Numbers vertices by first use and returns how many there are: a single triangle 7,
            // 2, 5 maps 7 to 0, 2 to 1 and 5 to 2, and used is 3.
            std::size_t used =
                meshopt_optimizeVertexFetchRemap(remap.data(), all.data(), all.size(), vertices);
            summary.verticesAfter += used;
            std::map<std::string, int> written;
            for (const auto& [name, accessor] : attributes) {
                const auto& a = m.accessors.at(accessor);
                // The remap has one entry per position, so every other attribute must have exactly
                // as many elements.
                if (a.count != vertices)
                    fail(fmt::format("{}: {} has {} elements, POSITION {}", where(members[0]), name,
                                     a.count, vertices));
                auto bytes =
                    accessor == position->second ? positionBytes : readAccessor(m, accessor, fail);
                // readAccessor() removed any stride, so the division gives the exact element size.
                std::size_t element = vertices ? bytes.size() / vertices : 0;
                std::vector<unsigned char> packed(element * used);
                if (used)
                    meshopt_remapVertexBuffer(packed.data(), bytes.data(), vertices, element,
                                              remap.data());
                int view = specimen::addView(out, packed.data(), packed.size(),
                                             TINYGLTF_TARGET_ARRAY_BUFFER);
                int index = specimen::addAccessor(out, view, a.componentType, a.type, used);
                // The normalized flag must carry over, or integer values meant as fractions would
                // be read as whole numbers.
                out.accessors[index].normalized = a.normalized;
                out.accessors[index].name = a.name;
                if (name == "POSITION" && used) {
                    // glTF requires min and max on POSITION. They are computed anew, since
                    // dropping vertices can shrink the bounds.
                    glm::vec3 lo(std::numeric_limits<float>::max()), hi = -lo;
                    const auto* f = reinterpret_cast<const float*>(packed.data());
                    for (std::size_t v = 0; v < used; ++v) {
                        glm::vec3 p(f[3 * v], f[3 * v + 1], f[3 * v + 2]);
                        lo = glm::min(lo, p);
                        hi = glm::max(hi, p);
                    }
                    out.accessors[index].minValues = {lo.x, lo.y, lo.z};
                    out.accessors[index].maxValues = {hi.x, hi.y, hi.z};
                }
                written[name] = index;
            }
            // At 65535 vertices the highest index is 65534. The value 65535 itself is kept out
            // because glTF reserves the largest value of an index type for primitive restart.
            bool shortIndices = used <= 65535;
            for (std::size_t k = 0; k < members.size(); ++k) {
                auto& prim = out.meshes[meshIndex].primitives[members[k]];
                auto& indices = simplified[k];
                // Until here the indices use the old numbering; this brings them in line with the
                // packed vertices, in place. members[k] and simplified[k] belong together because
                // both follow the same order.
                meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(),
                                         remap.data());
                int view;
                if (shortIndices) {
                    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
                    view = specimen::addView(out, narrow.data(), narrow.size() * 2,
                                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
                } else {
                    view = specimen::addView(out, indices.data(), indices.size() * 4,
                                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
                }
                prim.indices =
                    specimen::addAccessor(out, view,
                                          shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                                       : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                          TINYGLTF_TYPE_SCALAR, indices.size());
                // Each primitive of the group gets the same accessors, which is what keeps their
                // vertices shared in the output.
                prim.attributes = written;
            }
        }
    }
    out.buffers[0].uri.clear();

    bool written = false;
    try {
        written = specimen::writeModel(out, options.output);
    } catch (const std::exception& e) {
        // Errors while writing name the output path, whereas Failure names the input.
        throw TitleModelError(fmt::format("makeTitleModel(): {}: cannot write the file ({})",
                                          options.output.string(), e.what()));
    }
    if (!written)
        throw TitleModelError(
            fmt::format("makeTitleModel(): {}: the glTF writer failed", options.output.string()));
    return summary;
}

} // namespace refit
