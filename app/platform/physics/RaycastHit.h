#pragma once
// What a ray cast reports: the first collider the ray hits, where, and how far along the ray.

#include "platform/math/Types.h"
#include "platform/scene/Ref.h"

namespace refit {

class Collider;
class SceneObject;

struct RaycastHit {
    Ref<Collider> collider;
    Ref<SceneObject> object; // the collider's object
    Vec3 point{0};           // world space
    Vec3 normal{0, 1, 0};    // of the surface hit, world space
    float distance = 0;      // from the ray's origin, world units
};

} // namespace refit
