/*
 * Brings a scanned, already separated specimen into the assets: a model, a lighter title copy, one
 * record per piece and a scene made from a template. importSpecimen loads the scan, gathers its
 * pieces as Source entries, settles the removal order, and bakes each piece's transform into a
 * Baked mesh before centring, scaling and exporting it. Baked meshes stay in source order, order
 * maps a removal number to a source, and the nodes are written in reverse removal order. The
 * model, record texts and scene are prepared in memory first, so bad input is reported before the
 * assets folder is changed.
 */
#include "specimen/SpecimenImport.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "platform/model/Model.h"

#include "specimen/TitleModel.h"
#include "specimen/detail/GltfBuffers.h"

#include <tiny_gltf.h>

#include <fmt/format.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace refit {

namespace fs = std::filesystem;

namespace {

using specimen::addAccessor;
using specimen::addView;

// One future piece, either a node's whole mesh or a single submesh of it. mesh is a plain pointer
// into the loaded model, so the model has to outlive the sources.
struct Source {
    std::string name;
    int node = -1;
    const Mesh* mesh = nullptr;
    std::vector<std::shared_ptr<Material>> materials;
    int subMesh = -1; // -1: all of the mesh
    glm::dmat4 world{1};
};

// The glTF order: a point is scaled first, then rotated, then moved. The factors are widened to
// double before multiplying, so long parent chains gather less rounding error.
glm::dmat4 localMatrix(const ModelNode& n) {
    glm::dmat4 t = glm::translate(glm::dmat4(1), glm::dvec3(n.translation));
    glm::dmat4 r = glm::mat4_cast(glm::dquat(n.rotation));
    glm::dmat4 s = glm::scale(glm::dmat4(1), glm::dvec3(n.scale));
    return t * r * s;
}

// Names compared with their runs of digits as numbers: "flake 2" before "flake 10".
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2])))
                ++i2;
            while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2])))
                ++j2;
            std::string na = a.substr(i, i2 - i), nb = b.substr(j, j2 - j);
            // Leading zeros go but one digit always stays: "007" becomes "7", and "000" keeps its
            // last "0" because the erased length is capped at size - 1.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size() - 1));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size() - 1));
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare correctly as text. Nothing is converted to an integer, so a very long number
            // cannot overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            // Equal numbers may have runs of different lengths, as in "02" and "2", so each name
            // moves on by its own run and i and j can differ from here on.
            i = i2;
            j = j2;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left comes first: "flake" sorts
    // before "flake 2". If both are used up, neither is less.
    return a.size() - i < b.size() - j;
}

// Strips carriage returns too, so an order file with Windows line ends still matches the piece
// names. A blank line becomes an empty string.
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Encodes the pixels as four bytes each, with rows of width times 4 bytes. An empty result means
// no pixels or a failed encoding, and the caller then leaves the texture out.
std::string png(const Texture& t) {
    std::string bytes;
    // The lambda captures nothing so that it can be passed as a C function pointer. The string
    // comes in through context, and appending works however the data is split into calls.
    auto sink = [](void* context, void* data, int n) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(n));
    };
    if (t.pixels().empty() || !stbi_write_png_to_func(sink, &bytes, t.width(), t.height(), 4,
                                                      t.pixels().data(), t.width() * 4))
        return {};
    return bytes;
}

// The piece's triangles in the specimen's space, with their normals and texture coordinates.
struct Baked {
    // The three vertex arrays run in parallel. Positions start in the scan's space and are later
    // moved in place to the specimen's, before the volume and edges are measured.
    std::vector<glm::dvec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    // Entry k here belongs to entry k of materials, so the two are always added to together. An
    // empty list keeps its place and is skipped at export.
    std::vector<std::vector<std::uint32_t>> lists; // one per material slot
    std::vector<std::shared_ptr<Material>> materials;
};

// Adds up the signed tetrahedra between the origin and each triangle. The corners (1,0,0),
// (0,1,0), (0,0,1) give 1/6 with the centre at (1/4, 1/4, 1/4). On a closed mesh with outward
// faces the parts outside cancel. An open mesh gives a value that depends on where the origin is,
// and inward faces give a negative one.
double volumeOf(const Baked& b, glm::dvec3* centroid) {
    double v = 0;
    glm::dvec3 c(0);
    for (const auto& list : b.lists)
        for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
            const glm::dvec3 &p = b.positions[list[t]], &q = b.positions[list[t + 1]],
                             &r = b.positions[list[t + 2]];
            double tv = glm::dot(p, glm::cross(q, r)) / 6.0;
            v += tv;
            c += tv * (p + q + r) / 4.0;
        }
    if (centroid)
        *centroid = v != 0 ? c / v : c;
    return v;
}

// Averages the triangles' centres by area, which needs neither a closed surface nor a consistent
// winding. With no area at all it returns the origin.
glm::dvec3 areaCentroid(const Baked& b) {
    double area = 0;
    glm::dvec3 c(0);
    for (const auto& list : b.lists)
        for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
            const glm::dvec3 &p = b.positions[list[t]], &q = b.positions[list[t + 1]],
                             &r = b.positions[list[t + 2]];
            double a = 0.5 * glm::length(glm::cross(q - p, r - p));
            area += a;
            c += a * (p + q + r) / 3.0;
        }
    return area > 0 ? c / area : glm::dvec3(0);
}

// Counts the edges that belong to exactly one triangle: a lone triangle gives 3, a closed
// tetrahedron 0. Edges shared by three or more triangles are not counted as open.
std::size_t openEdges(const Baked& b) {
    // Welded by position, so that split vertices (seams of a texture atlas) do not count.
    std::map<std::tuple<double, double, double>, std::uint32_t> weld;
    // Each distinct position gets the next free number and repeats get the first one's. The
    // comparison is exact, which suits split vertices because equal source points go through the
    // same transform and stay equal.
    std::vector<std::uint32_t> id(b.positions.size());
    for (std::size_t v = 0; v < id.size(); ++v) {
        const auto& p = b.positions[v];
        id[v] = weld.try_emplace({p.x, p.y, p.z}, static_cast<std::uint32_t>(weld.size()))
                    .first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (const auto& list : b.lists)
        for (std::size_t t = 0; t + 2 < list.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                std::uint32_t a = id[list[t + e]], c = id[list[t + (e + 1) % 3]];
                // An edge whose ends are welded to one point has no length and is left out. The
                // smaller id goes first, so both neighbours of an edge count under one key
                // whichever way they run along it.
                if (a != c)
                    ++edges[{std::min(a, c), std::max(a, c)}];
            }
    std::size_t open = 0;
    for (const auto& [edge, count] : edges)
        open += count == 1 ? 1 : 0;
    return open;
}

// Which nodes use mesh i, for messages about a mesh.
std::string nodesUsingMesh(const fs::path& scan, int mesh) {
    // Reads the scan a second time, for node names alone. The image loader is replaced by one that
    // accepts everything without decoding, and a failed read returns an empty string, so the
    // original message simply goes without this hint.
    tinygltf::TinyGLTF reader;
    tinygltf::Model g;
    std::string err, warn;
    bool binary = scan.extension() == ".glb";
    reader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    bool ok = binary ? reader.LoadBinaryFromFile(&g, &err, &warn, scan.string())
                     : reader.LoadASCIIFromFile(&g, &err, &warn, scan.string());
    if (!ok)
        return {};
    std::vector<std::string> names;
    for (std::size_t n = 0; n < g.nodes.size(); ++n)
        if (g.nodes[n].mesh == mesh)
            names.push_back(fmt::format("node {} \"{}\"", n, g.nodes[n].name));
    if (names.empty())
        return {};
    std::string joined = names[0];
    for (std::size_t i = 1; i < names.size(); ++i)
        joined += ", " + names[i];
    return " (used by " + joined + ")";
}

// The result becomes part of file and folder names, so dots and path separators turn into
// underscores: "Nodule 7.b" gives "Nodule_7_b". The work is done byte by byte, so a character of
// several bytes can give several underscores.
std::string safeName(const std::string& s) {
    std::string out;
    for (char c : s)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out;
}

// Walks the whole scene and changes it in place. Every ModelInstance that has a model gets the new
// one, and each caillouSettings array is replaced as a whole, so the template's piece count need
// not match the scan's. Other values stay as they were.
void replaceInScene(nlohmann::json& j, const std::string& model,
                    const std::vector<std::string>& records) {
    if (j.is_object()) {
        if (j.value("type", "") == "ModelInstance" && j.contains("model"))
            j["model"] = model;
        if (j.contains("caillouSettings") && j["caillouSettings"].is_array())
            j["caillouSettings"] = records;
        for (auto& [key, value] : j.items())
            replaceInScene(value, model, records);
    } else if (j.is_array()) {
        for (auto& v : j)
            replaceInScene(v, model, records);
    }
}

} // namespace

std::string ImportReport::text() const {
    std::string s = fmt::format("{} pieces, ordered by {}, scaled by {:.6g}\n", pieces.size(),
                                orderedBy, scale);
    // r is the removal number and also the number in the piece's record file name, because
    // importSpecimen puts the pieces back in removal order before returning.
    for (std::size_t r = 0; r < pieces.size(); ++r) {
        const ImportedPiece& p = pieces[r];
        s += fmt::format("  {:3}  {:<24} {:7} triangles{}{}{}{}\n", r, p.name, p.triangles,
                         p.normals ? "" : ", normals computed",
                         p.uvs ? ""
                               : ", no texture "
                                 "coordinates",
                         p.textured ? ", textured" : "",
                         p.openEdges ? fmt::format(", {} open edges (not closed)", p.openEdges)
                                     : "");
    }
    s += "written:\n";
    for (const auto& w : written)
        s += "  " + w + "\n";
    s += "still to do:\n";
    for (const auto& t : toDo)
        s += "  - " + t + "\n";
    return s;
}

ImportReport importSpecimen(const ImportOptions& o) {
    std::string scanLabel = o.scan.string();
    std::error_code ec;
    if (!fs::is_regular_file(o.scan, ec))
        throw ImportError(fmt::format("{}: no such file", scanLabel));
    std::string ext = o.scan.extension().string();
    if (ext != ".gltf" && ext != ".glb")
        throw ImportError(fmt::format("{}: expected a .gltf or .glb file", scanLabel));
    if (!fs::is_directory(o.assets, ec))
        throw ImportError(fmt::format("{}: the assets folder does not exist", o.assets.string()));
    // Written as a negated comparison so that NaN fails it as well. Infinity passes it and is
    // caught by the second test.
    if (!(o.size > 0) || !std::isfinite(o.size))
        throw ImportError(fmt::format("the size must be a positive number, got {}", o.size));
    std::string name = safeName(o.name.empty() ? o.scan.stem().string() : o.name);
    if (name.empty())
        throw ImportError("the import needs a name");

    std::shared_ptr<Model> model;
    try {
        // The store is rooted at the scan's own folder, from which the file is then named. The
        // path is made absolute first because a bare file name has no parent path.
        AssetStore store(fs::absolute(o.scan).parent_path());
        model = GltfLoader::load(store, o.scan.filename().string());
    } catch (const std::exception& e) {
        std::string why = e.what();
        std::smatch m;
        std::string context;
        // Relies on the loader's message containing "mesh N:". Any other wording still gives a
        // valid error, just without the nodes that use the mesh.
        if (std::regex_search(why, m, std::regex("mesh ([0-9]+):")))
            context = nodesUsingMesh(o.scan, std::stoi(m[1]));
        throw ImportError(fmt::format("{}: {}{}", scanLabel, why, context));
    }

    // The pieces: every node with a mesh, depth-first from the scene's roots.
    std::vector<Source> sources;
    // Held in a std::function because it calls itself. Each node's matrix is applied inside its
    // parent's, and nodes without a mesh still pass their transform on to their children.
    std::function<void(int, const glm::dmat4&)> walk = [&](int index, const glm::dmat4& parent) {
        const ModelNode& n = model->node(index);
        glm::dmat4 world = parent * localMatrix(n);
        if (n.mesh >= 0) {
            const ModelMesh& mm = model->meshes.at(static_cast<std::size_t>(n.mesh));
            Source s;
            s.node = index;
            // The node's name comes first, then the mesh's, then the node's index, so every piece
            // has a name for the order file and the records.
            s.name = n.name.empty()
                         ? (mm.mesh->name.empty() ? fmt::format("node {}", index) : mm.mesh->name)
                         : n.name;
            s.mesh = mm.mesh.get();
            s.materials = mm.materials;
            s.world = world;
            sources.push_back(s);
        }
        for (int c : n.children)
            walk(c, world);
    };
    for (int r : model->roots)
        walk(r, glm::dmat4(1));
    // One node whose mesh holds every piece as a primitive of its own.
    if (sources.size() == 1 && sources[0].mesh->subMeshCount() > 1) {
        // Copied before the list is cleared, since a reference into sources would no longer be
        // valid in the loop.
        Source whole = sources[0];
        sources.clear();
        for (std::size_t k = 0; k < whole.mesh->subMeshCount(); ++k) {
            Source s = whole;
            s.subMesh = static_cast<int>(k);
            std::string material = k < whole.materials.size() && whole.materials[k]
                                       ? whole.materials[k]->name()
                                       : std::string();
            s.name = material.empty() ? fmt::format("{} {}", whole.name, k) : material;
            s.materials = {k < whole.materials.size() ? whole.materials[k] : nullptr};
            sources.push_back(s);
        }
    }
    if (sources.empty())
        throw ImportError(fmt::format("{}: no node has a mesh; each piece must be a node with a "
                                      "mesh, or a primitive of the one mesh",
                                      scanLabel));
    {
        // Names must be unique because they are the keys of the order file's lookup, where a
        // second piece of the same name would replace the first.
        std::map<std::string, int> seen;
        for (const Source& s : sources) {
            auto [it, fresh] = seen.try_emplace(s.name, s.node);
            if (!fresh)
                throw ImportError(fmt::format("{}: node {} and node {} are both named \"{}\"; the "
                                              "records are named after the pieces",
                                              scanLabel, it->second, s.node, s.name));
        }
    }

    // Removal order.
    ImportReport report;
    // order[r] is the index in sources of the piece removed as number r. It starts as the source
    // order and is then either replaced from the file or sorted by name.
    std::vector<std::size_t> order(sources.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!o.order.empty()) {
        std::ifstream in(o.order);
        if (!in)
            throw ImportError(fmt::format("{}: cannot open the order file", o.order.string()));
        std::map<std::string, std::size_t> byName;
        for (std::size_t i = 0; i < sources.size(); ++i)
            byName[sources[i].name] = i;
        std::vector<std::size_t> listed;
        std::set<std::size_t> used;
        std::string line;
        // number also counts blank and comment lines, so the line in a message is the one an
        // editor shows.
        for (int number = 1; std::getline(in, line); ++number) {
            std::string piece = trim(line);
            if (piece.empty() || piece[0] == '#')
                continue;
            auto it = byName.find(piece);
            if (it == byName.end())
                throw ImportError(fmt::format("{}: line {}: no piece named \"{}\" in {}",
                                              o.order.string(), number, piece, scanLabel));
            if (!used.insert(it->second).second)
                throw ImportError(fmt::format("{}: line {}: \"{}\" is listed twice",
                                              o.order.string(), number, piece));
            listed.push_back(it->second);
        }
        // Together with the check for repeats, this makes listed hold each source exactly once,
        // which the export needs to fill every record.
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (!used.count(i))
                throw ImportError(fmt::format("{}: the piece \"{}\" is not listed",
                                              o.order.string(), sources[i].name));
        order = listed;
        report.orderedBy = "the order file " + o.order.string();
    } else {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return naturalLess(sources[a].name, sources[b].name);
        });
        report.orderedBy = "name";
    }

    // Bake the transforms; the whole is centred on its box and scaled to the wanted size.
    std::vector<Baked> baked(sources.size());
    glm::dvec3 lo(1e300), hi(-1e300);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        const Mesh& m = *s.mesh;
        Baked& b = baked[i];
        // The inverse transpose keeps normals at right angles to a surface under uneven scaling.
        // Scaling x by 2 turns the tangent (1,-1,0) into (2,-1,0) and the normal (1,1,0) into
        // (0.5,1,0), whose dot product is still 0.
        glm::dmat3 normalMatrix = glm::inverseTranspose(glm::dmat3(s.world));
        std::vector<std::size_t> slots;
        if (s.subMesh >= 0)
            slots.push_back(static_cast<std::size_t>(s.subMesh));
        else
            for (std::size_t k = 0; k < m.subMeshCount(); ++k)
                slots.push_back(k);
        // Maps a vertex of the source mesh to its place in this piece. Submeshes of one piece
        // share the map, so a vertex they have in common is stored once, and vertices no triangle
        // uses are dropped. Indices 40, 41, 42, 40 become 0, 1, 2, 0.
        std::map<std::uint32_t, std::uint32_t> remap;
        for (std::size_t k : slots) {
            Mesh::SubMesh sm = m.subMesh(k);
            std::vector<std::uint32_t> list;
            for (std::uint32_t x = sm.firstIndex; x < sm.firstIndex + sm.indexCount; ++x) {
                std::uint32_t v = m.indices.at(x);
                // The current vertex count is the index a new vertex will get, so a fresh entry
                // must be followed by exactly one push to each vertex array.
                auto [it, fresh] =
                    remap.try_emplace(v, static_cast<std::uint32_t>(b.positions.size()));
                if (fresh) {
                    glm::dvec3 p =
                        glm::dvec3(s.world * glm::dvec4(glm::dvec3(m.positions.at(v)), 1));
                    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                        throw ImportError(fmt::format("{}: node {} \"{}\": vertex {} is not a "
                                                      "finite point once placed",
                                                      scanLabel, s.node, s.name, v));
                    b.positions.push_back(p);
                    // The bounds grow from used vertices alone, so stray points in the scan affect
                    // neither the centre nor the scale.
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                    glm::dvec3 n = v < m.normals.size() ? normalMatrix * glm::dvec3(m.normals[v])
                                                        : glm::dvec3(0, 1, 0);
                    // A normal of zero length would become NaN when divided, so it is replaced by
                    // straight up, as is a missing one.
                    double len = glm::length(n);
                    b.normals.emplace_back(len > 0 ? n / len : glm::dvec3(0, 1, 0));
                    b.uvs.push_back(v < m.uvs.size() ? m.uvs[v] : Vec2(0));
                }
                list.push_back(it->second);
            }
            b.lists.push_back(std::move(list));
            b.materials.push_back(k < s.materials.size() ? s.materials[k] : nullptr);
        }
        // A mirroring transform turns the faces inside out; wind them back.
        if (glm::determinant(glm::dmat3(s.world)) < 0)
            for (auto& list : b.lists)
                for (std::size_t t = 0; t + 2 < list.size(); t += 3)
                    std::swap(list[t + 1], list[t + 2]);
        // Counted over all slots, so a piece may have empty submeshes as long as one of them holds
        // a triangle.
        std::size_t triangles = 0;
        for (const auto& list : b.lists)
            triangles += list.size() / 3;
        if (triangles == 0)
            throw ImportError(fmt::format("{}: node {} \"{}\": its mesh has no triangles",
                                          scanLabel, s.node, s.name));
    }
    glm::dvec3 extent = hi - lo;
    double longest = std::max({extent.x, extent.y, extent.z});
    // All points at one place would make the scale below a division by zero.
    if (!(longest > 0))
        throw ImportError(fmt::format("{}: the pieces have no extent", scanLabel));
    glm::dvec3 centre = (lo + hi) * 0.5;
    // The longest side of the common box becomes o.size: a scan 250 units long with size 1 gets
    // 0.004. All pieces share this factor and centre, so they still fit together.
    double scale = o.size / longest;
    report.scale = scale;

    tinygltf::Model out;
    out.asset.version = "2.0";
    out.asset.generator = "refit import-specimen";
    out.buffers.emplace_back();
    // Both maps are keyed by the object's address, so a material or texture shared by several
    // pieces is written once and its index reused.
    std::map<const Material*, int> materialIndex;
    std::map<const Texture*, int> textureIndex;
    // Returns the glTF texture index, or -1, which tinygltf takes as no texture, when there is
    // none or its pixels cannot be encoded. No sampler is set, so the glTF defaults apply and the
    // texture repeats.
    auto texture = [&](const std::shared_ptr<Texture>& t) -> int {
        if (!t)
            return -1;
        if (auto it = textureIndex.find(t.get()); it != textureIndex.end())
            return it->second;
        std::string bytes = png(*t);
        if (bytes.empty())
            return -1;
        tinygltf::Image image;
        image.mimeType = "image/png";
        image.bufferView = addView(out, bytes.data(), bytes.size(), 0);
        out.bufferViews.back().target = 0;
        out.images.push_back(image);
        tinygltf::Texture gt;
        gt.source = static_cast<int>(out.images.size() - 1);
        out.textures.push_back(gt);
        int id = static_cast<int>(out.textures.size() - 1);
        textureIndex[t.get()] = id;
        return id;
    };
    auto material = [&](const std::shared_ptr<Material>& m) -> int {
        if (!m)
            return -1;
        if (auto it = materialIndex.find(m.get()); it != materialIndex.end())
            return it->second;
        tinygltf::Material gm;
        gm.name = m->name();
        Rgba c = m->color("_Color");
        gm.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
        gm.pbrMetallicRoughness.metallicFactor = 0;
        // Glossiness is turned round into roughness: 0.3 becomes 0.7. A material without that
        // property is written as fully rough.
        gm.pbrMetallicRoughness.roughnessFactor =
            m->hasProperty("_Glossiness") ? 1.0 - m->getFloat("_Glossiness") : 1.0;
        gm.pbrMetallicRoughness.baseColorTexture.index = texture(m->texture("_MainTex"));
        // The normal scale is set only when a bump texture was really written.
        if (int bump = texture(m->texture("_BumpMap")); bump >= 0) {
            gm.normalTexture.index = bump;
            gm.normalTexture.scale = m->getFloat("_BumpScale");
        }
        if (m->renderQueue() >= 3000)
            gm.alphaMode = "BLEND";
        out.materials.push_back(gm);
        int id = static_cast<int>(out.materials.size() - 1);
        materialIndex[m.get()] = id;
        return id;
    };

    tinygltf::Node root;
    root.name = "Specimen";
    // The root must be node 0, because the pieces are attached to nodes[0] and the scene names
    // node 0.
    out.nodes.push_back(root);
    std::vector<std::string> recordFiles;
    nlohmann::json markers = nlohmann::json::array();
    // Sized in advance because the loop below runs from the last removal to the first and fills
    // each text in at its removal number.
    std::vector<std::string> recordTexts(sources.size());
    // Hierarchy order is the reverse of the removal order.
    for (std::size_t h = 0; h < order.size(); ++h) {
        // With three pieces, h = 0 takes removal 2 and h = 2 takes removal 0, so the first piece
        // removed is the root's last child.
        std::size_t r = order.size() - 1 - h;
        std::size_t i = order[r];
        Baked& b = baked[i];
        for (auto& p : b.positions)
            p = (p - centre) * scale;
        glm::dvec3 c;
        double volume = volumeOf(b, &c);
        std::size_t open = openEdges(b);
        // The volume's centroid means something only for a closed mesh with outward faces. Other
        // pieces take the area's centroid, so their origin stays near their surface.
        if (open > 0 || volume <= 0)
            c = areaCentroid(b);
        // Rounded to float before it is used for both the translation and the vertex offsets.
        // Otherwise the stored node position and the offsets would be based on slightly different
        // points.
        glm::dvec3 at = glm::dvec3(glm::vec3(c));
        ImportedPiece info;
        info.name = sources[i].name;
        info.openEdges = open;
        info.volume = volume;
        info.normals = !sources[i].mesh->normals.empty();
        info.uvs = !sources[i].mesh->uvs.empty();

        std::vector<float> positions, normals, uvs;
        std::vector<double> plo(3, 1e300), phi(3, -1e300);
        // Keeps the highest vertex along y as the first guess for the hit marker. The comparison
        // is strict, so the first of several equally high vertices wins.
        glm::dvec3 top = b.positions.empty() ? glm::dvec3(0) : b.positions[0];
        for (std::size_t v = 0; v < b.positions.size(); ++v) {
            glm::vec3 p(b.positions[v] - at);
            if (b.positions[v].y > top.y)
                top = b.positions[v];
            for (int k = 0; k < 3; ++k) {
                positions.push_back(p[k]);
                plo[static_cast<std::size_t>(k)] =
                    std::min<double>(plo[static_cast<std::size_t>(k)], p[k]);
                phi[static_cast<std::size_t>(k)] =
                    std::max<double>(phi[static_cast<std::size_t>(k)], p[k]);
                normals.push_back(b.normals[v][k]);
            }
            uvs.insert(uvs.end(), {b.uvs[v].x, b.uvs[v].y});
        }
        std::size_t count = b.positions.size();
        int pv = addView(out, positions.data(), positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        int pa = addAccessor(out, pv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        // Must come before the next addAccessor call, while back() is still the position accessor.
        // glTF requires these bounds on POSITION.
        out.accessors.back().minValues = plo;
        out.accessors.back().maxValues = phi;
        int nv = addView(out, normals.data(), normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        int na = addAccessor(out, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        int uv = addView(out, uvs.data(), uvs.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        int ua = addAccessor(out, uv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, count);
        tinygltf::Mesh mesh;
        mesh.name = sources[i].name;
        // One primitive per slot that has triangles, all on the same three vertex accessors. The
        // indices are written as they are, in 32 bits, whatever the vertex count.
        for (std::size_t k = 0; k < b.lists.size(); ++k) {
            if (b.lists[k].empty())
                continue;
            info.triangles += b.lists[k].size() / 3;
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.attributes = {{"POSITION", pa}, {"NORMAL", na}, {"TEXCOORD_0", ua}};
            int iv = addView(out, b.lists[k].data(), b.lists[k].size() * 4,
                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            prim.indices = addAccessor(out, iv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                       TINYGLTF_TYPE_SCALAR, b.lists[k].size());
            prim.material = material(b.materials[k]);
            info.textured =
                info.textured || (b.materials[k] && b.materials[k]->texture("_MainTex"));
            mesh.primitives.push_back(prim);
        }
        out.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = sources[i].name;
        node.translation = {at.x, at.y, at.z};
        node.mesh = static_cast<int>(out.meshes.size() - 1);
        out.nodes.push_back(node);
        out.nodes[0].children.push_back(static_cast<int>(out.nodes.size() - 1));
        report.pieces.push_back(info);

        // The ordered kind of JSON object keeps the keys in the order they are set here, which
        // makes the files easier to edit by hand.
        nlohmann::ordered_json record;
        record["$schema"] = "../../schemas/record.schema.json";
        record["type"] = "CaillouSettings";
        record["Name"] = sources[i].name;
        record["labelText"] = sources[i].name;
        record["detailText"] = "";
        record["localhitArrowPosition"] = {top.x, top.y, top.z};
        // The identity rotation, with w as the last component. Like the empty detail text and the
        // clip fields below, it is a starting value that the report's to-do list asks the user to
        // replace.
        record["localhitArrowRotation"] = {0, 0, 0, 1};
        record["videoStartTime"] = 0;
        record["videoEndTime"] = 1;
        record["videoIndex"] = 0;
        record["isImportant"] = false;
        recordTexts[r] = record.dump(2) + "\n";
    }
    // report.pieces was filled in hierarchy order; the report lists removal order.
    std::reverse(report.pieces.begin(), report.pieces.end());
    tinygltf::Scene scene;
    scene.name = "Specimen";
    scene.nodes = {0};
    out.scenes.push_back(scene);
    out.defaultScene = 0;

    nlohmann::json variant;
    {
        fs::path templatePath = o.assets / o.templateScene;
        std::ifstream in(templatePath);
        if (!in)
            throw ImportError(
                fmt::format("{}: cannot open the template scene", templatePath.string()));
        // Parsed before anything is written, so a broken template ends the import with the assets
        // folder untouched.
        try {
            variant = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            throw ImportError(
                fmt::format("{}: not valid JSON: {}", templatePath.string(), e.what()));
        }
    }

    // Everything is made; now write it.
    std::string modelPath = fmt::format("models/{}.gltf", name);
    // The files are numbered by removal, with three digits so that they also sort that way:
    // removal 7 is piece_007.json. The paths are relative to the assets folder, as the scene
    // refers to them.
    for (std::size_t r = 0; r < recordTexts.size(); ++r)
        recordFiles.push_back(fmt::format("records/{}/piece_{:03}.json", name, r));
    replaceInScene(variant, modelPath, recordFiles);
    variant["name"] = name;
    try {
        fs::create_directories(o.assets / "models");
        fs::create_directories(o.assets / "records" / name);
        fs::create_directories(o.assets / "scenes");
        if (!specimen::writeModel(out, o.assets / modelPath, false))
            throw ImportError(fmt::format("{}: the glTF writer failed", modelPath));
        report.written.push_back(modelPath);
        // The title screen shows the specimen small: its own lighter copy loads and draws faster.
        std::string titlePath = fmt::format("models/{}_title.gltf", name);
        // makeTitleModel takes the full model's file as its input, so it has to run after that
        // file is written.
        TitleModelOptions title;
        title.input = o.assets / modelPath;
        title.output = o.assets / titlePath;
        makeTitleModel(title);
        report.written.push_back(titlePath);
        for (std::size_t r = 0; r < recordTexts.size(); ++r) {
            writeFileAtomically(o.assets / recordFiles[r], recordTexts[r]);
            report.written.push_back(recordFiles[r]);
        }
        std::string scenePath = fmt::format("scenes/{}.json", name);
        // Written last, so by the time the scene exists the model and records it names are in
        // place.
        writeFileAtomically(o.assets / scenePath, variant.dump(1) + "\n");
        report.written.push_back(scenePath);
    } catch (const ImportError&) {
        // These errors already name the file concerned, so they pass unchanged instead of being
        // wrapped by the handler below.
        throw;
    } catch (const std::exception& e) {
        throw ImportError(
            fmt::format("{}: cannot write the import ({})", o.assets.string(), e.what()));
    }

    // Counts the pieces that have open edges, not the edges themselves. At 0 the last to-do entry
    // is left out.
    std::size_t open = 0;
    for (const auto& p : report.pieces)
        open += p.openEdges > 0 ? 1 : 0;
    report.toDo.push_back(fmt::format(
        "records/{}/: each record's labelText and detailText (now the piece's name and empty)",
        name));
    report.toDo.push_back(fmt::format(
        "the hit-marker poses (now the top of each piece): pose markers in a scene and run "
        "`refit capture-markers`"));
    report.toDo.push_back("isImportant, and the video fields (videoIndex, videoStartTime, "
                          "videoEndTime), by hand or with `refit video-data` for a 103-piece "
                          "specimen");
    report.toDo.push_back(fmt::format("to show this specimen on the title screen, name "
                                      "models/{}_title.gltf in scenes/attract.json",
                                      name));
    report.toDo.push_back(fmt::format("add scenes/{}.json to project.json to show it, or play it "
                                      "with `refit run assets/scenes/{}.json`",
                                      name, name));
    if (open > 0)
        report.toDo.push_back(fmt::format(
            "{} pieces are not closed meshes: their colliders and the cutaway work on what is "
            "there, but a closed scan looks better from every side",
            open));
    return report;
}

} // namespace refit
