/*
 * Builds the rotation from three perpendicular unit axes, with a separate path for a direction
 * that leaves the up axis undecided.
 */
#include "motion/detail/LookRotation.h"

#include <cmath>

namespace refit::detail {

std::optional<Quat> lookRotation(const Vec3& forward, const Vec3& up) {
    const float length = glm::length(forward);
    // The negated test also rejects a length that is not a number, before the division below.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return std::nullopt;
    const Vec3 f = forward / length;
    // The operand order matters: up = y and f = z give right = x, the unrotated basis, while the
    // reverse would turn the object upside down.
    Vec3 right = glm::cross(up, f);
    const float rightLength = glm::length(right);
    if (!(rightLength > 1e-6f) || !std::isfinite(rightLength)) {
        // Straight along up (or down): no up to keep, so the shortest turn from +z.
        const Vec3 z(0, 0, 1);
        const Vec3 axis = glm::cross(z, f);
        const float sine = glm::length(axis);
        // Here f lies along z, so there is no axis to divide by: the same way needs no turn, the
        // opposite way a half turn about y.
        if (sine < 1e-6f)
            return f.z > 0 ? Quat(1, 0, 0, 0) : glm::angleAxis(glm::pi<float>(), Vec3(0, 1, 0));
        return glm::angleAxis(std::atan2(sine, glm::dot(z, f)), axis / sine);
    }
    right /= rightLength;
    const Vec3 u = glm::cross(f, right);
    glm::mat3 basis(right, u, f);
    return glm::normalize(glm::quat_cast(basis));
}

} // namespace refit::detail
