/*
 * Holds the arithmetic behind the shared value types: colour blending, boxes, Euler angles and the
 * text form of vectors.
 */
#include "platform/math/Types.h"

#include <glm/gtc/matrix_transform.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace refit {

Rgba lerp(const Rgba& from, const Rgba& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

// Sums the absolute matrix entries times the extents, which bounds all eight corners without
// visiting them. Extents (2, 1, 1) turned 90 degrees about z become (1, 2, 1).
Aabb Aabb::transformed(const Mat4& m) const {
    Vec3 c = Vec3(m * Vec4(center, 1.0f));
    Vec3 e(0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            e[row] += std::abs(m[col][row]) * extents[col];
    return {c, e};
}

// A default box is the point at the origin, so growing one from it always takes in the origin.
void Aabb::encapsulate(const Aabb& other) {
    Vec3 lo = glm::min(min(), other.min());
    Vec3 hi = glm::max(max(), other.max());
    *this = fromMinMax(lo, hi);
}

Quat quatFromEuler(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& q) {
    // Inverse of y * x * z.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near 90 degrees of x, the y and z turns share an axis; z is set to 0 and y takes the
        // whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vec3 d = glm::degrees(Vec3(x, y, z));
    // Angles are given from 0 upwards: -30 becomes 330.
    for (int i = 0; i < 3; ++i)
        if (d[i] < 0)
            d[i] += 360.0f;
    return d;
}

std::string toText(const Vec3& v) {
    auto one = [](float f) {
        // Halves round away from zero (0.25 gives 0.3); ten times a float is exact in a double.
        std::string s = fmt::format("{:.1f}", std::round(static_cast<double>(f) * 10.0) / 10.0);
        return s == "-0.0" ? std::string("0.0") : s;
    };
    return fmt::format("({}, {}, {})", one(v.x), one(v.y), one(v.z));
}

} // namespace refit
