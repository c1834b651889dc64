/*
 * Builds closed triangle meshes, one per label of the knapped grid, and measures their volume.
 * Grid edges whose two ends differ in label yield quads, grouped into one patch per pair of
 * labels, and the patches index a single shared array of points. Thinning and simplification then
 * rewrite those index lists but do not move a point, which is why two neighbouring pieces still
 * fit exactly. Thinning has to come first, because the simplifier locks patch borders and would
 * otherwise keep every vertex on them. At the end each patch is copied into the piece on either
 * side of it, with winding and normals reversed where needed.
 */
#include "specimen/detail/PieceMesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace refit::specimen {

namespace {


// The surface between labels `first` < `second` (-1: outside), its triangles wound outward from
// `second` when first is the outside, else outward from `first`.
struct Patch {
    // Doubles as the key of the patch map. Since first is the smaller label, -1 can stand only in
    // first, and a patch between two pieces has the earlier removal there.
    int first, second;
    std::vector<std::uint32_t> triangles; // indices into the cell vertices
};

// The cross product's length is the area of the parallelogram on the two edges, so half of it is
// the triangle; a degenerate triangle gives 0.
double triangleArea(const DVec3& a, const DVec3& b, const DVec3& c) {
    return 0.5 * glm::length(glm::cross(b - a, c - a));
}

// Thins the curves where patches meet, the same way for every patch along a curve, so that
// locking the patches' borders for simplification does not keep every grid cell's vertex there.
// A vertex on such a curve with exactly two neighbours along it goes onto one of them when it
// lies within `tolerance` of the line between them and no triangle around it turns over.
void thinBorders(std::vector<DVec3>& points, std::map<std::pair<int, int>, Patch>& patches,
                 double tolerance, double longest) {
    // A removed triangle is only marked dead and keeps its slot, so the triangle numbers stored in
    // `around` stay valid through all passes.
    struct Triangle {
        std::uint32_t v[3];
        int patch;
        bool alive;
    };
    std::vector<Triangle> tris;
    int patchId = 0;
    std::vector<Patch*> byId;
    // All patches go into one list, because a collapse on a shared curve has to change the
    // triangles of each patch that meets there in a single step.
    for (auto& [key, patch] : patches) {
        for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3)
            tris.push_back({{patch.triangles[t], patch.triangles[t + 1], patch.triangles[t + 2]},
                            patchId,
                            true});
        // Pointers to map values stay valid here because nothing is inserted into or erased from
        // the map during this function.
        byId.push_back(&patch);
        ++patchId;
    }
    // Triangles by vertex, across all patches. The lists may still name dead triangles, so readers
    // check `alive` first.
    std::vector<std::vector<std::uint32_t>> around(points.size());
    for (std::uint32_t t = 0; t < tris.size(); ++t)
        for (std::uint32_t v : tris[t].v)
            around[v].push_back(t);
    // Left unnormalised: its length is twice the triangle's area, which the collapse test below
    // uses to detect slivers.
    auto normal = [&](const DVec3& a, const DVec3& b, const DVec3& c) {
        return glm::cross(b - a, c - a);
    };
    // Each pass collapses vertices that are well apart, then the borders are worked out afresh, so
    // a long run of vertices thins out over several passes. Sixteen is the upper limit.
    for (int pass = 0; pass < 16; ++pass) {
        // Border edges: those that one patch uses once.
        std::map<std::tuple<int, std::uint32_t, std::uint32_t>, int> uses;
        for (const Triangle& t : tris) {
            if (!t.alive)
                continue;
            for (int e = 0; e < 3; ++e) {
                std::uint32_t a = t.v[e], b = t.v[(e + 1) % 3];
                // The smaller index goes first so that both directions of an edge count as one.
                // The patch is part of the key: where three patches meet along an edge, it counts
                // once for each of them instead of three times in total.
                ++uses[{t.patch, std::min(a, b), std::max(a, b)}];
            }
        }
        std::vector<std::vector<std::uint32_t>> along(points.size());
        for (const auto& [edge, count] : uses) {
            if (count != 1)
                continue;
            auto [patch, a, b] = edge;
            // Several patches report the same border edge, so a repeated neighbour is dropped.
            // Without this a plain curve vertex would seem to have more than two neighbours and
            // never be thinned.
            auto add = [&](std::uint32_t x, std::uint32_t y) {
                auto& list = along[x];
                if (std::find(list.begin(), list.end(), y) == list.end())
                    list.push_back(y);
            };
            add(a, b);
            add(b, a);
        }
        // Marks vertices whose surroundings changed in this pass. `along` is not updated after a
        // collapse, so these must wait for the next pass.
        std::vector<bool> busy(points.size(), false);
        std::size_t collapsed = 0;
        for (std::uint32_t v = 0; v < points.size(); ++v) {
            // Ends and junctions of curves have a neighbour count other than two and therefore
            // stay, which keeps the network of curves connected as it was.
            if (busy[v] || along[v].size() != 2)
                continue;
            std::uint32_t u = along[v][0], w = along[v][1];
            if (busy[u] || busy[w])
                continue;
            const DVec3 &pu = points[u], &pv = points[v], &pw = points[w];
            DVec3 uw = pw - pu;
            double len = glm::length(uw);
            // After the collapse u and w are joined directly, so this also caps the length of the
            // new edge. The lower bound avoids dividing by almost zero in the next step.
            if (len < 1e-12 || len > longest)
                continue;
            // Finds the nearest point to v on the segment from u to w. With u = (0,0,0), w =
            // (2,0,0) and v = (0.5,0.1,0), the dot product is 1, t is 1 / 4 = 0.25 and the
            // distance is 0.1.
            double t = std::clamp(glm::dot(pv - pu, uw) / (len * len), 0.0, 1.0);
            if (glm::length(pu + uw * t - pv) > tolerance)
                continue;
            // The link condition keeps the surface a surface: the common neighbours of u and v
            // are exactly the triangles' corners across the edge uv.
            std::vector<std::uint32_t> nv, nu, across;
            // Gathers every vertex that shares a live triangle with v, and below the same for u.
            // Duplicates are removed later by sorting, which the set intersection needs as well.
            for (std::uint32_t t2 : around[v])
                if (tris[t2].alive)
                    for (std::uint32_t x : tris[t2].v) {
                        if (x != v)
                            nv.push_back(x);
                    }
            for (std::uint32_t t2 : around[u])
                if (tris[t2].alive)
                    for (std::uint32_t x : tris[t2].v) {
                        if (x != u)
                            nu.push_back(x);
                    }
            bool ok = true;
            // Triangles holding both u and v vanish in the collapse, so they only supply their
            // third corner; the others are tried with v moved onto u.
            for (std::uint32_t t2 : around[v]) {
                const Triangle& tr = tris[t2];
                if (!tr.alive)
                    continue;
                bool hasU = tr.v[0] == u || tr.v[1] == u || tr.v[2] == u;
                if (hasU) {
                    for (std::uint32_t x : tr.v)
                        if (x != u && x != v)
                            across.push_back(x);
                    continue;
                }
                DVec3 before = normal(points[tr.v[0]], points[tr.v[1]], points[tr.v[2]]);
                DVec3 q[3];
                for (int c = 0; c < 3; ++c)
                    q[c] = tr.v[c] == v ? pu : points[tr.v[c]];
                DVec3 after = normal(q[0], q[1], q[2]);
                double lb = glm::length(before), la = glm::length(after);
                // Rejects a triangle that would shrink to nothing or whose normal would turn by
                // more than 60 degrees, the cosine of which is 0.5. If it was already degenerate
                // there is no direction to compare, and only the new area counts.
                if (la < 1e-14 || (lb > 1e-14 && glm::dot(before, after) < 0.5 * lb * la)) {
                    ok = false;
                    break;
                }
            }
            if (!ok)
                continue;
            std::sort(nv.begin(), nv.end());
            nv.erase(std::unique(nv.begin(), nv.end()), nv.end());
            std::sort(nu.begin(), nu.end());
            nu.erase(std::unique(nu.begin(), nu.end()), nu.end());
            std::sort(across.begin(), across.end());
            across.erase(std::unique(across.begin(), across.end()), across.end());
            std::vector<std::uint32_t> common;
            std::set_intersection(nv.begin(), nv.end(), nu.begin(), nu.end(),
                                  std::back_inserter(common));
            // Both lists are sorted and free of duplicates, so comparing them compares sets. If
            // edge uv has three triangles with corners x, y and z, the common neighbours must be
            // just those three; a fourth would mean the collapse glues together parts of the
            // surface that were separate.
            if (common != across)
                continue;
            // Carries the collapse out: triangles on edge uv die, the rest swap v for u and join
            // u's list. They did not contain u before, so no triangle is listed there twice.
            for (std::uint32_t t2 : around[v]) {
                Triangle& tr = tris[t2];
                if (!tr.alive)
                    continue;
                bool hasU = tr.v[0] == u || tr.v[1] == u || tr.v[2] == u;
                if (hasU) {
                    tr.alive = false;
                    continue;
                }
                for (auto& x : tr.v)
                    if (x == v)
                        x = u;
                around[u].push_back(t2);
            }
            // v stays in `points` as an unused entry, so no other index has to change. With no
            // live triangle left, it gets no border neighbours in later passes and is skipped.
            around[v].clear();
            busy[u] = busy[v] = busy[w] = true;
            // Blocks the whole ring around v, since the triangles of these vertices have just
            // changed shape.
            for (std::uint32_t x : nv)
                busy[x] = true;
            ++collapsed;
        }
        // Without a collapse the next pass would start from the same triangles and find nothing
        // either.
        if (collapsed == 0)
            break;
    }
    // Writes the surviving triangles back to their patches, in their earlier order and with their
    // winding unchanged.
    for (Patch* patch : byId)
        patch->triangles.clear();
    for (const Triangle& t : tris)
        if (t.alive)
            byId[static_cast<std::size_t>(t.patch)]->triangles.insert(
                byId[static_cast<std::size_t>(t.patch)]->triangles.end(), t.v, t.v + 3);
}

} // namespace

// Adds up signed tetrahedra from the origin to each triangle; parts outside the solid cancel,
// provided the two lists together form a closed surface wound outward. For a = (1,0,0), b =
// (0,1,0), d = (0,0,1) the term is 1/6. Both lists are needed, as neither is closed by itself in
// general.
double PieceMesh::volume(DVec3* centroid) const {
    double v = 0;
    DVec3 c(0);
    for (const auto* list : {&cortex, &flint})
        for (std::size_t t = 0; t + 2 < list->size(); t += 3) {
            const DVec3& a = positions[(*list)[t]];
            const DVec3& b = positions[(*list)[t + 1]];
            const DVec3& d = positions[(*list)[t + 2]];
            double tv = glm::dot(a, glm::cross(b, d)) / 6.0;
            v += tv;
            // A tetrahedron's centroid is the mean of its four corners; the origin is the fourth,
            // hence the division by 4 with three points in the sum.
            c += tv * (a + b + d) / 4.0;
        }
    if (centroid)
        *centroid = v != 0 ? c / v : c;
    return v;
}

// The result is indexed by label. `tolerance` is used twice, for thinning the shared curves and
// for simplifying the patches between them.
std::vector<PieceMesh> buildPieceMeshes(const Knapping& model, double tolerance) {
    const Grid& g = model.grid();
    const glm::ivec3 n = g.size;
    auto labelAt = [&](int i, int j, int k) { return model.label(g.index(i, j, k)); };

    // Where the surface crosses the grid edge from a to b (labels differ): on the nodule's outside
    // when one side is outside, else on the fracture of the earlier of the two removals.
    auto crossing = [&](const glm::ivec3& a, const glm::ivec3& b) {
        int la = labelAt(a.x, a.y, a.z), lb = labelAt(b.x, b.y, b.z);
        DVec3 pa = g.point(a.x, a.y, a.z), pb = g.point(b.x, b.y, b.z);
        double fa, fb;
        if (la < 0 || lb < 0) {
            fa = model.noduleField(pa);
            fb = model.noduleField(pb);
        } else {
            // Labels count removals in order, so the smaller one names the fracture that separated
            // the two.
            int e = std::min(la, lb);
            fa = model.flakeField(e, pa);
            fb = model.flakeField(e, pb);
        }
        // Interpolates linearly to the field's zero: fa = -1 and fb = 3 give t = -1 / -4 = 0.25.
        // If the field has no sign change although the labels differ, the midpoint serves. The
        // clamp keeps the crossing off the grid points themselves, where neighbouring vertices
        // could coincide.
        double t = 0.5;
        if ((fa < 0) != (fb < 0) && fa != fb)
            t = std::clamp(fa / (fa - fb), 0.02, 0.98);
        return pa + (pb - pa) * t;
    };

    // One vertex per cell (the cube of eight grid points from (i, j, k)) where labels meet.
    std::unordered_map<std::size_t, std::uint32_t> cellVertex;
    std::vector<DVec3> points;
    auto cellIndex = [&](int i, int j, int k) { return g.index(i, j, k); };
    auto vertexOf = [&](int i, int j, int k) -> std::uint32_t {
        // Looks the cell up first, so that all quads touching it use the same index; this sharing
        // is what joins patches without gaps.
        std::size_t c = cellIndex(i, j, k);
        if (auto it = cellVertex.find(c); it != cellVertex.end())
            return it->second;
        DVec3 sum(0);
        int count = 0;
        const glm::ivec3 o(i, j, k);
        // Visits the cell's twelve edges: three axes with four parallel edges each. For axis 0, u
        // and v step along y and z while b lies one step further along x. The vertex becomes the
        // mean of the crossings found.
        for (int axis = 0; axis < 3; ++axis)
            for (int u = 0; u < 2; ++u)
                for (int v = 0; v < 2; ++v) {
                    glm::ivec3 a = o;
                    a[(axis + 1) % 3] += u;
                    a[(axis + 2) % 3] += v;
                    glm::ivec3 b = a;
                    b[axis] += 1;
                    if (labelAt(a.x, a.y, a.z) != labelAt(b.x, b.y, b.z)) {
                        sum += crossing(a, b);
                        ++count;
                    }
                }
        DVec3 p = count ? sum / double(count) : g.point(i, j, k) + DVec3(0.5 * g.voxel);
        auto id = static_cast<std::uint32_t>(points.size());
        points.push_back(p);
        cellVertex.emplace(c, id);
        return id;
    };

    std::map<std::pair<int, int>, Patch> patches;
    // Edges reaching the outermost layer of grid points are left out, because the cells around
    // them would lie partly beyond the grid. The surfaces close only if that layer is entirely
    // outside the pieces.
    for (int k = 1; k + 1 < n.z; ++k)
        for (int j = 1; j + 1 < n.y; ++j)
            for (int i = 1; i + 1 < n.x; ++i) {
                int la = labelAt(i, j, k);
                for (int axis = 0; axis < 3; ++axis) {
                    glm::ivec3 b(i, j, k);
                    b[axis] += 1;
                    if (b[axis] >= n[axis] - 1)
                        continue;
                    int lb = labelAt(b.x, b.y, b.z);
                    if (la == lb)
                        continue;
                    // The four cells around the edge, in order around it.
                    int ua = (axis + 1) % 3, va = (axis + 2) % 3;
                    glm::ivec3 c0(i, j, k);
                    // For an edge along x these are the cells at (y-1, z-1), (y, z-1), (y, z) and
                    // (y-1, z), which run counterclockwise when seen from +x.
                    glm::ivec3 cells[4] = {c0, c0, c0, c0};
                    cells[0][ua] -= 1;
                    cells[0][va] -= 1;
                    cells[1][va] -= 1;
                    cells[3][ua] -= 1;
                    std::uint32_t q[4];
                    for (int c = 0; c < 4; ++c)
                        q[c] = vertexOf(cells[c].x, cells[c].y, cells[c].z);
                    // The quad faces along +axis as listed; the patch winds outward from its
                    // inner label (`first`, or `second` against the outside).
                    int first = std::min(la, lb), second = std::max(la, lb);
                    int inner = first < 0 ? second : first;
                    // Forward means that the inner label lies at the lower end, so outward is
                    // +axis. With la = 3 and lb = -1 the inner label is 3 and the order stands;
                    // with la = 2 and lb = 0 it is 0, at the far end, and the quad is turned.
                    bool forward = inner == la;
                    Patch& patch = patches.try_emplace({first, second}, Patch{first, second, {}})
                                       .first->second;
                    // Split along the shorter diagonal.
                    bool diagonal02 = glm::length(points[q[0]] - points[q[2]]) <=
                                      glm::length(points[q[1]] - points[q[3]]);
                    std::uint32_t t[6];
                    if (diagonal02) {
                        std::uint32_t s[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
                        std::copy(s, s + 6, t);
                    } else {
                        std::uint32_t s[6] = {q[0], q[1], q[3], q[1], q[2], q[3]};
                        std::copy(s, s + 6, t);
                    }
                    // Exchanging the last two corners of each triangle reverses its winding,
                    // whichever diagonal was chosen.
                    if (!forward) {
                        std::swap(t[1], t[2]);
                        std::swap(t[4], t[5]);
                    }
                    patch.triangles.insert(patch.triangles.end(), t, t + 6);
                }
            }

    // Winding check on one patch: the listed order must face along the axis; flip all if not.
    {
        // Sums six times the signed volume over the patches that face the outside, which together
        // enclose all the pieces. A negative total means they are wound inward; as every patch was
        // wound by the same rule, all are then flipped.
        double sign = 0;
        for (auto& [key, patch] : patches) {
            if (key.first >= 0)
                continue;
            for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3) {
                const DVec3& a = points[patch.triangles[t]];
                const DVec3& b = points[patch.triangles[t + 1]];
                const DVec3& c = points[patch.triangles[t + 2]];
                sign += glm::dot(a, glm::cross(b, c));
            }
        }
        if (sign < 0)
            for (auto& [key, patch] : patches)
                for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3)
                    std::swap(patch.triangles[t + 1], patch.triangles[t + 2]);
    }

    // Changes index lists, so it must precede the count of patches per vertex below. No curve edge
    // made by a collapse is longer than six voxels.
    thinBorders(points, patches, tolerance, 6 * g.voxel);

    // Simplify every patch once, its borders (where three labels meet) locked.
    std::vector<float> flat;
    // meshoptimizer reads float positions. It returns indices, so the double-precision `points`
    // remain the source for the final meshes.
    flat.reserve(points.size() * 3);
    for (const DVec3& p : points)
        flat.insert(flat.end(),
                    {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    // A vertex that another patch uses must stay where it is; the simplifier keeps a patch's
    // border vertices, so a patch that meets another elsewhere than along its border (the odd
    // pinch where a surface net's surfaces touch) is left as it is.
    std::vector<std::uint16_t> patchesOf(points.size(), 0);
    for (auto& [key, patch] : patches) {
        // Duplicates are removed so that a patch counts once per vertex, however many of its
        // triangles use it. The count stops at 65535 instead of wrapping; later code only asks
        // whether it exceeds 1.
        std::vector<std::uint32_t> used(patch.triangles);
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (std::uint32_t v : used)
            patchesOf[v] = static_cast<std::uint16_t>(std::min(65535, patchesOf[v] + 1));
    }
    // The triangles around a vertex that another patch uses away from this patch's border are
    // set aside: the hole they leave has a border, which the simplifier keeps.
    auto setAside = [&](Patch& patch) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                std::uint32_t a = patch.triangles[t + e], b = patch.triangles[t + (e + 1) % 3];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        std::unordered_map<std::uint32_t, bool> border;
        // An edge inside a patch has two triangles. One triangle marks a border, and more than two
        // a place where the patch touches itself; the ends of both kinds count as border here.
        for (const auto& [edge, count] : edges)
            if (count != 2)
                border[edge.first] = border[edge.second] = true;
        std::vector<std::uint32_t> kept, fixed;
        for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3) {
            bool pinned = false;
            for (int c = 0; c < 3; ++c) {
                std::uint32_t v = patch.triangles[t + c];
                pinned = pinned || (patchesOf[v] > 1 && !border.count(v));
            }
            // One pinned corner is enough to set the whole triangle aside, since simplifying it
            // could remove that corner.
            auto& to = pinned ? fixed : kept;
            to.insert(to.end(), patch.triangles.begin() + static_cast<std::ptrdiff_t>(t),
                      patch.triangles.begin() + static_cast<std::ptrdiff_t>(t) + 3);
        }
        patch.triangles = std::move(kept);
        return fixed;
    };
    for (auto& [key, patch] : patches) {
        std::vector<std::uint32_t> fixed = setAside(patch);
        // When every triangle was set aside there is nothing to simplify, and the patch gets them
        // back unchanged.
        if (patch.triangles.empty()) {
            patch.triangles = std::move(fixed);
            continue;
        }
        // Renumbers the patch's vertices from 0 in order of first use, so that the simplifier sees
        // this patch alone and its scale is taken from this patch's extent.
        std::vector<std::uint32_t> local(patch.triangles.size());
        std::unordered_map<std::uint32_t, std::uint32_t> toLocal;
        std::vector<std::uint32_t> toGlobal;
        std::vector<float> positions;
        for (std::size_t i = 0; i < patch.triangles.size(); ++i) {
            std::uint32_t gi = patch.triangles[i];
            auto [it, fresh] = toLocal.try_emplace(gi, static_cast<std::uint32_t>(toGlobal.size()));
            if (fresh) {
                toGlobal.push_back(gi);
                positions.insert(positions.end(), flat.begin() + 3 * gi, flat.begin() + 3 * gi + 3);
            }
            local[i] = it->second;
        }
        float scale = meshopt_simplifyScale(positions.data(), toGlobal.size(), sizeof(float) * 3);
        // The outside is kept closer: cut inwards by chords, it would let the edges of the
        // fracture surfaces under it show through.
        double allowed = key.first < 0 ? 0.2 * tolerance : tolerance;
        // The simplifier takes its error relative to the mesh's extent, so the distance is divided
        // by the scale. For a tolerance of 0.01 and a scale of 2 that is 0.005 on a fracture and
        // 0.001 on the outside.
        float error = scale > 0 ? static_cast<float>(allowed / scale) : 0.0f;
        std::vector<std::uint32_t> out(local.size());
        // The target of 0 indices is not meant to be reached: the error limit and the locked
        // border decide where simplification stops. `out` needs room for the full input, and is
        // cut to the returned count afterwards.
        std::size_t count = meshopt_simplify(out.data(), local.data(), local.size(),
                                             positions.data(), toGlobal.size(), sizeof(float) * 3,
                                             0, error, meshopt_SimplifyLockBorder, nullptr);
        out.resize(count);
        meshopt_optimizeVertexCache(out.data(), out.data(), out.size(), toGlobal.size());
        // Back to shared indices, which also lets the triangles set aside be appended as they are.
        for (auto& i : out)
            i = toGlobal[i];
        out.insert(out.end(), fixed.begin(), fixed.end());
        patch.triangles = std::move(out);
    }

    // Labels run from 0 to the core's, hence the + 1. A label without any surface leaves an empty
    // mesh at its place.
    std::vector<PieceMesh> pieces(static_cast<std::size_t>(model.coreLabel() + 1));
    const auto& flakes = model.flakes();
    const Nodule& nodule = model.nodule();
    for (auto& [key, patch] : patches) {
        int surface = patch.first < 0 ? -1 : patch.first; // the nodule's outside or a fracture
        // A patch between two pieces is emitted twice, once for each; one against the outside only
        // for its piece, as label -1 is skipped.
        for (int side = 0; side < 2; ++side) {
            int label = side == 0 ? patch.first : patch.second;
            if (label < 0)
                continue;
            // Patches between pieces are wound outward from `first`, so the second piece sees them
            // from behind and needs winding and normals reversed.
            bool flip = patch.first >= 0 && label == patch.second;
            PieceMesh& piece = pieces[static_cast<std::size_t>(label)];
            // Starts empty for each patch and side, so a vertex on a curve between patches is
            // added once per patch, with its own normal and texture coordinates.
            std::unordered_map<std::uint32_t, std::uint32_t> local;
            auto vertex = [&](std::uint32_t gi) {
                auto [it, fresh] =
                    local.try_emplace(gi, static_cast<std::uint32_t>(piece.positions.size()));
                if (!fresh)
                    return it->second;
                const DVec3& p = points[gi];
                DVec3 normal = model.normalAt(surface, p);
                piece.positions.push_back(p);
                piece.normals.emplace_back(flip ? -normal : normal);
                if (surface < 0) {
                    // The outside: project on the plane most facing the surface, tiled.
                    DVec3 an = glm::abs(normal);
                    glm::dvec2 uv = an.x >= an.y && an.x >= an.z ? glm::dvec2(p.z, p.y)
                                    : an.y >= an.z               ? glm::dvec2(p.x, p.z)
                                                                 : glm::dvec2(p.x, p.y);
                    piece.uvs.emplace_back(uv * 3.0);
                } else {
                    // The third local coordinate is dropped. The frame's origin maps to 0.5, and
                    // with a span of 1.3 an offset of 0.65 reaches 1 and -0.65 reaches 0.
                    DVec3 q = flakes[static_cast<std::size_t>(surface)].local(p);
                    piece.uvs.emplace_back(0.5 + q.x / RippleSpan, 0.5 + q.y / RippleSpan);
                }
                return it->second;
            };
            for (std::size_t t = 0; t + 2 < patch.triangles.size(); t += 3) {
                std::uint32_t a = patch.triangles[t], b = patch.triangles[t + 1],
                              c = patch.triangles[t + 2];
                if (flip)
                    std::swap(b, c);
                DVec3 centre = (points[a] + points[b] + points[c]) / 3.0;
                double area = triangleArea(points[a], points[b], points[c]);
                // The same patch counts differently on its two sides: for labels 0 and 2 it is
                // ventral area on piece 0 and scar area on piece 2. The core has the highest
                // label, so its ventral area stays 0.
                if (surface < 0)
                    piece.outerArea += area;
                else if (surface == label)
                    piece.ventralArea += area;
                else
                    piece.scarArea += area;
                // A fracture triangle is judged as a whole by its centre. With a cortex depth of
                // 0.05, a field value of -0.03 counts as cortex and -0.2 as flint.
                bool cortex = surface < 0 || nodule.field(centre) > -nodule.cortexDepth(centre);
                auto& list = cortex ? piece.cortex : piece.flint;
                // Both lists index the same vertex arrays of the piece, so a vertex on the line
                // between cortex and flint within a patch is stored once.
                list.insert(list.end(), {vertex(a), vertex(b), vertex(c)});
            }
        }
    }
    return pieces;
}

} // namespace refit::specimen
