#include "platform/physics/BoxCollider.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void BoxCollider::bind(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

void BoxCollider::onCreate() {
    // Scene data and copies bring their own values; only a collider added by code is fitted.
    if (!addedAtRunTime())
        return;
    auto* filter = getComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->positions.empty())
        return;
    const Aabb& b = filter->mesh->bounds();
    center = b.center;
    size = b.extents * 2.0f;
}

} // namespace refit
