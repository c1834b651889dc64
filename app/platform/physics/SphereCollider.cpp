#include "platform/physics/SphereCollider.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace refit {

void SphereCollider::bind(TypeBuilder<SphereCollider>& t) {
    t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

void SphereCollider::onCreate() {
    if (!addedAtRunTime())
        return;
    auto* filter = getComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->positions.empty())
        return;
    const Aabb& b = filter->mesh->bounds();
    center = b.center;
    radius = std::max({b.extents.x, b.extents.y, b.extents.z});
}

} // namespace refit
