/*
 * Builds the vertex and index arrays of simple shapes. Every triangle winds counter-clockwise seen
 * from the side its normals point to. Each function ends with changed(), which must follow the
 * filling of positions because it computes the bounds from them.
 */
#include "platform/render/Primitives.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace refit::primitives {

// Each face gets four vertices of its own, 24 in all, because corners shared between faces could
// not hold a separate flat normal for each.
std::shared_ptr<Mesh> cube(float size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cube";
    float h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, ordered so that the triangles wind
        // counter-clockwise seen from outside.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1).
        Vec3 v = glm::cross(n, u);
        auto base = static_cast<std::uint32_t>(m->positions.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& c : corners) {
            // With size 1, the first corner of the +x face lands at (0.5, -0.5, -0.5).
            m->positions.push_back((n + u * c.x + v * c.y) * h);
            m->normals.push_back(n);
            m->uvs.push_back((c + Vec2(1)) * 0.5f);
        }
        Vec3 a = u * -1.0f + v * -1.0f, b = u * 1.0f + v * -1.0f, c = u + v;
        // A positive dot product means the corners taken in order turn counter-clockwise around
        // the outward normal; for the +x face it is 4.
        bool ccw = glm::dot(glm::cross(b - a, c - a), n) > 0;
        if (ccw)
            m->indices.insert(m->indices.end(),
                              {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m->indices.insert(m->indices.end(),
                              {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    m->changed();
    return m;
}

std::shared_ptr<Mesh> sphere(float radius, int segments, int rings) {
    // Fewer segments or rings would enclose no volume, and zero would divide by zero below.
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float theta = v * glm::pi<float>();
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam. The defaults make 17 rows of 25
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float phi = u * glm::two_pi<float>();
            Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                   std::sin(theta) * std::sin(phi)};
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, 1 - v});
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a and b are the same column in neighbouring rows, b nearer the bottom pole. At the
            // poles a row shrinks to a point, so one of the two triangles there has practically no
            // area.
            std::uint32_t a = r * row + s, b = a + row;
            m->indices.insert(m->indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    m->changed();
    return m;
}

std::shared_ptr<Mesh> quad(float size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    float h = size * 0.5f;
    m->positions = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    m->normals.assign(4, Vec3(0, 0, -1));
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Reversed against the corner order, so that the triangles face -z like the normals.
    m->indices = {0, 2, 1, 0, 3, 2};
    m->changed();
    return m;
}

} // namespace refit::primitives
