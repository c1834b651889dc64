/*
 * Turns a previewed copy so that its broad outer side faces the camera with the long side across
 * the view, then places the camera to fit it. onFrame notices a newly shown copy and calls
 * FrameCopy, which gathers triangles, derives the axes from their spread, rotates the copy and
 * measures it again in world space. The triangles are kept in the copy's own space, so they stay
 * valid after the rotation.
 */
#include "explode/preview/PreviewFraming.h"

#include "platform/core/Errors.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace refit {

namespace {

struct Triangle {
    Vec3 a, b, c;
    bool face;
};

// The piece's triangles in the copy's own space; face marks those of the facing index range.
std::vector<Triangle> trianglesOf(const SceneObject& copy, int faceSubMesh) {
    std::vector<Triangle> out;
    const Mat4 toCopy = copy.worldToLocal();
    std::vector<MeshFilter*> filters = copy.getComponentsInChildren<MeshFilter>();
    // Adds the copy's own filter only if the search did not return it; listing it twice would
    // double its weight.
    if (auto* own = copy.getComponent<MeshFilter>();
        own && std::find(filters.begin(), filters.end(), own) == filters.end())
        filters.push_back(own);
    for (MeshFilter* f : filters) {
        if (!f->mesh)
            continue;
        const Mesh& mesh = *f->mesh;
        const Mat4 m = toCopy * f->sceneObject().localToWorld();
        auto at = [&](std::uint32_t i) { return Vec3(m * Vec4(mesh.positions[i], 1)); };
        for (std::size_t s = 0; s < mesh.subMeshCount(); ++s) {
            const Mesh::SubMesh range = mesh.subMesh(s);
            const std::size_t end = std::min<std::size_t>(
                std::size_t(range.firstIndex) + range.indexCount, mesh.indices.size());
            // Drops an incomplete triangle at the end of the range: 8 indices give two triangles.
            for (std::size_t i = range.firstIndex; i + 2 < end; i += 3) {
                const auto ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
                if (std::max({ia, ib, ic}) >= mesh.positions.size())
                    continue;
                out.push_back({at(ia), at(ib), at(ic), int(s) == faceSubMesh});
            }
        }
    }
    return out;
}

// Eigenvectors of a symmetric 3x3 matrix by Jacobi rotations, as columns, largest eigenvalue
// first.
glm::mat3 principalAxes(glm::mat3 a) {
    glm::mat3 v(1.0f);
    for (int sweep = 0; sweep < 32; ++sweep) {
        float off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-18f)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (std::abs(a[p][q]) < 1e-20f)
                    continue;
                const float theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // The tangent of the smaller angle that brings a[p][q] to zero. A later rotation
                // can disturb that entry again, hence the repeated sweeps.
                const float t =
                    (theta >= 0 ? 1.0f : -1.0f) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const float c = 1 / std::sqrt(t * t + 1), s = t * c;
                glm::mat3 r(1.0f);
                r[p][p] = c;
                r[q][q] = c;
                r[q][p] = s; // column q, row p
                r[p][q] = -s;
                a = glm::transpose(r) * a * r;
                v = v * r;
            }
    }
    std::array<int, 3> order{0, 1, 2};
    // The eigenvalues end up on the diagonal in no fixed order, so the columns are sorted by them.
    std::sort(order.begin(), order.end(), [&](int i, int j) { return a[i][i] > a[j][j]; });
    return glm::mat3(v[order[0]], v[order[1]], v[order[2]]);
}

} // namespace

void PreviewFraming::bind(TypeBuilder<PreviewFraming>& t) {
    t.field("preview", &PreviewFraming::preview)
        .field("fill", &PreviewFraming::fill)
        .field("faceSubMesh", &PreviewFraming::faceSubMesh)
        .op("FrameCopy", &PreviewFraming::FrameCopy);
}

void PreviewFraming::onEnabled() {
    onFrame();
}

void PreviewFraming::onFrame() {
    if (!preview)
        return;
    SceneObject* copy = preview->shown();
    // Frames each copy once; after a change to fill or faceSubMesh alone, FrameCopy has to be
    // called.
    if (copy && copy != framed.get())
        FrameCopy();
}

void PreviewFraming::FrameCopy() {
    Camera* camera = sceneObject().getComponent<Camera>();
    SceneObject* copy = preview ? preview->shown() : nullptr;
    if (!camera || !copy)
        return;
    // Set before the geometry is examined, so a copy without any surface is not tried again every
    // frame.
    framed = *copy;
    const std::vector<Triangle> triangles = trianglesOf(*copy, faceSubMesh);

    // The spread of the surface (triangle centres weighted by area) gives the piece's long,
    // middle and thin directions; the outer surface's summed normal says which broad face is
    // the outside.
    double area = 0;
    Vec3 mean(0), outside(0);
    for (const Triangle& t : triangles) {
        // Half the cross product has the triangle's area as its length, so summing these vectors
        // weights each normal by area. Legs of 2 and 3 at a right angle give length 3.
        const Vec3 n = glm::cross(t.b - t.a, t.c - t.a) * 0.5f;
        const float w = glm::length(n);
        area += w;
        mean += (t.a + t.b + t.c) * (w / 3);
        if (t.face)
            outside += n;
    }
    if (!(area > 0))
        return;
    mean /= float(area);
    glm::mat3 spread(0.0f);
    for (const Triangle& t : triangles) {
        const float w = glm::length(glm::cross(t.b - t.a, t.c - t.a)) * 0.5f;
        for (const Vec3& p : {t.a, t.b, t.c}) {
            const Vec3 d = p - mean;
            spread += glm::outerProduct(d, d) * (w / 3);
        }
    }
    glm::mat3 axes = principalAxes(spread);
    Vec3 along = glm::normalize(axes[0]), thin = glm::normalize(axes[2]);
    // An eigenvector's sign is arbitrary, so the facing triangles decide it. With none of them the
    // dot product is 0 and the sign stays.
    if (glm::dot(outside, thin) < 0)
        thin = -thin;
    // Removes any remainder along thin, so that the three axes form a right-handed orthonormal
    // frame. The transpose below is then its inverse and the product a pure rotation, as quat_cast
    // needs.
    along = glm::normalize(along - thin * glm::dot(along, thin));
    const Vec3 up = glm::cross(thin, along);
    // Long side across the view, the outside towards the camera (which looks along +z).
    const glm::mat3 piece(along, up, thin);
    const glm::mat3 view(Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1));
    const Quat turn = glm::normalize(glm::quat_cast(view * glm::transpose(piece)));
    copy->setRotation(turn);

    // Measured after the turn, since the extents depend on it.
    Vec3 lo(1e30f), hi(-1e30f);
    const Mat4& m = copy->localToWorld();
    for (const Triangle& t : triangles)
        for (const Vec3& p : {t.a, t.b, t.c}) {
            const Vec3 w = Vec3(m * Vec4(p, 1));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    const float share = std::clamp(std::isfinite(fill) ? fill : 0.4f, 0.05f, 1.0f);
    const float tanHalf = std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 170.0f)) / 2);
    const Vec3 half = (hi - lo) * 0.5f, centre = (hi + lo) * 0.5f;
    // Takes the larger of the distances that height and width require. With half extents 3 by 1,
    // share 0.5, a 90 degree field of view and aspect 2, height needs 2 and width needs 3, so the
    // result is 3.
    const float distance =
        std::max(half.y / (share * tanHalf), half.x / (share * tanHalf * camera->aspect()));
    sceneObject().setRotation(Quat(1, 0, 0, 0));
    // The distance counts from the nearest point of the piece, so its depth cannot make it exceed
    // the chosen share.
    sceneObject().setPosition({centre.x, centre.y, lo.z - distance});
}

} // namespace refit
