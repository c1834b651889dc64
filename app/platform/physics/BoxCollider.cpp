#include "platform/physics/BoxCollider.h"

#include "platform/physics/detail/ColliderFit.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void BoxCollider::bind(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

void BoxCollider::onCreate() {
    // Scene data and copies bring their own values; only a collider added by code is fitted.
    if (!addedAtRunTime())
        return;
    std::optional<Aabb> b = detail::fitBounds(sceneObject());
    // Nothing to fit: the defaults, as a new collider has them.
    if (!b)
        return;
    center = b->center;
    size = b->extents * 2.0f;
}

} // namespace refit
