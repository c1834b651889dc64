#pragma once
// The shared value types: single-precision vectors, unit quaternions, RGBA colours and boxes.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace refit {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat; // stored (w, x, y, z); scene data and dumps write it as [x, y, z, w]
using Mat4 = glm::mat4;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Linear interpolation of every channel, t clamped to 0..1.
Rgba lerp(const Rgba& from, const Rgba& to, float t);

// An axis-aligned box given by its centre and extents (half sizes).
struct Aabb {
    Vec3 center{0};
    Vec3 extents{0};
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    static Aabb fromMinMax(const Vec3& lo, const Vec3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    // The box around this one transformed by m.
    Aabb transformed(const Mat4& m) const;
    void encapsulate(const Aabb& other);
    friend bool operator==(const Aabb&, const Aabb&) = default;
};

// Quaternion from Euler angles in degrees, applied z, then x, then y (the usual order for
// authored rotations); and back.
Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);

// The usual text form of a vector in the log: each component with one decimal, in parentheses,
// separated by a comma and a blank: "(0.2, 0.1, 0.0)". Halves round away from zero; a component
// that rounds to zero is written without a sign.
std::string toText(const Vec3& v);

} // namespace refit
