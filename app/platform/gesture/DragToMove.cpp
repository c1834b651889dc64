/*
 * Casts the fingers' mean screen point, now and one frame before, as two rays onto one plane, and
 * shifts the object by the difference between the hits. The base class calls act only with at
 * least one finger, which the divisions by the finger count rely on.
 */
#include "platform/gesture/DragToMove.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit {

void DragToMove::bind(TypeBuilder<DragToMove>&) {}

void DragToMove::act(const std::vector<Finger>& fingers, const Camera& cam) {
    Vec2 now{0}, before{0};
    for (const Finger& f : fingers) {
        now += f.position;
        before += f.previous;
    }
    now /= static_cast<float>(fingers.size());
    before /= static_cast<float>(fingers.size());
    if (now == before)
        return;

    // Both points onto the plane through the object that faces the camera.
    SceneObject& o = sceneObject();
    Vec3 normal = cam.sceneObject().forward();
    Vec3 origin = o.position();
    auto onPlane = [&](Vec2 p) -> std::optional<Vec3> {
        std::optional<Ray> ray = Physics::screenRay(world(), p, &cam);
        if (!ray)
            return std::nullopt;
        float facing = glm::dot(ray->direction, normal);
        if (std::abs(facing) < 1e-6f)
            return std::nullopt;
        // With the plane 10 units ahead along normal and facing 0.5, t is 20.
        float t = glm::dot(origin - ray->origin, normal) / facing;
        return ray->origin + ray->direction * t;
    };
    std::optional<Vec3> a = onPlane(before);
    std::optional<Vec3> b = onPlane(now);
    if (!a || !b)
        return;
    Vec3 move = (*b - *a) * sensitivity;
    if (!std::isfinite(move.x) || !std::isfinite(move.y) || !std::isfinite(move.z))
        return;
    // Adding the difference, not jumping to the hit, keeps the object's offset from the fingers.
    o.setPosition(origin + move);
}

} // namespace refit
