/*
 * Finds a box in the object's own space for a collider to fit. Mesh bounds are returned unchanged;
 * only without usable mesh positions is the renderer's world box converted back.
 */
#include "platform/physics/detail/ColliderFit.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit::detail {

std::optional<Aabb> fitBounds(const SceneObject& object) {
    if (auto* filter = object.getComponent<MeshFilter>();
        filter && filter->mesh && !filter->mesh->positions.empty())
        return filter->mesh->bounds();
    auto* renderer = object.getComponent<Renderer>();
    if (!renderer)
        return std::nullopt;
    Aabb world = renderer->worldBounds();
    Vec3 scale = glm::abs(object.lossyScale());
    // One positive extent is enough, so flat boxes pass. Zero scale would divide by zero below;
    // world extent 2 at scale -4 gives 0.5.
    if (!(world.extents.x > 0 || world.extents.y > 0 || world.extents.z > 0) || scale.x == 0 ||
        scale.y == 0 || scale.z == 0)
        return std::nullopt;
    return Aabb{object.inverseTransformPoint(world.center), world.extents / scale};
}

} // namespace refit::detail
