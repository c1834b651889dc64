#pragma once
// What a collider added by code fits: the object's mesh bounds, else its renderer's world box in
// the object's own space.

#include "platform/math/Types.h"

#include <optional>

namespace refit {
class SceneObject;
namespace detail {
// Nothing when the object has neither a mesh nor a renderer with an extent.
std::optional<Aabb> fitBounds(const SceneObject& object);
} // namespace detail
} // namespace refit
