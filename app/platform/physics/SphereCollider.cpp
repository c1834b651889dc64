#include "platform/physics/SphereCollider.h"

#include "platform/physics/detail/ColliderFit.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace refit {

void SphereCollider::bind(TypeBuilder<SphereCollider>& t) {
    t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

void SphereCollider::onCreate() {
    if (!addedAtRunTime())
        return;
    std::optional<Aabb> b = detail::fitBounds(sceneObject());
    // Nothing to fit: the defaults, as a new collider has them.
    if (!b)
        return;
    center = b->center;
    radius = std::max({b->extents.x, b->extents.y, b->extents.z});
}

} // namespace refit
