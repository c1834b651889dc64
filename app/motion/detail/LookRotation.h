#pragma once
// The rotation that turns an object's forward axis (+z) along a direction, with its up axis as
// close to a given up as the direction allows.

#include "platform/math/Types.h"

#include <optional>

namespace refit::detail {

// Empty when the direction has no length (there is nothing to look along). When up is parallel
// to the direction, the rotation is the shortest turn from +z onto the direction.
std::optional<Quat> lookRotation(const Vec3& forward, const Vec3& up);

} // namespace refit::detail
