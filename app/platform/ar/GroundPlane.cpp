/*
 * Finds the floor as a point and a normal, and meets it with a ray from the main camera. hitTest
 * asks floorPlane, which tries emulatorPlane before looking for a found floor target, so merely
 * asking for the floor can create the emulation's object.
 */
#include "platform/ar/GroundPlane.h"

#include "platform/ar/ArSession.h"
#include "platform/ar/ContentPositioning.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit {

SceneObject* GroundPlane::emulatorPlane() {
    if (!ArSession::of(world_).isEmulation())
        return nullptr;
    if (SceneObject* existing = plane_.get())
        return existing;
    ContentPositioning* finder = world_.findComponent<ContentPositioning>(true);
    Scene* scene = finder ? finder->sceneObject().scene() : world_.activeScene();
    if (!scene)
        return nullptr;
    SceneObject& plane = scene->createObject(EmulatorPlaneName);
    // The target's pose is read only at creation; later calls return the existing object without
    // looking at the target again.
    if (TrackedTarget* t = world_.findComponent<TrackedTarget>()) {
        plane.setPosition(t->sceneObject().position());
        plane.setRotation(t->sceneObject().rotation());
    }
    // A slab whose top face is the floor.
    BoxCollider& box = plane.addComponent<BoxCollider>();
    box.size = {40, 0.02f, 40};
    // The slab is 0.02 thick and centred at -0.01, so it spans y from -0.02 to 0 and its top
    // passes through the object's origin, the point floorPlane returns.
    box.center = {0, -0.01f, 0};
    plane_ = &plane;
    return &plane;
}

bool GroundPlane::floorPlane(Vec3& point, Vec3& normal) {
    if (SceneObject* plane = emulatorPlane()) {
        point = plane->position();
        normal = plane->rotation() * Vec3(0, 1, 0);
        return true;
    }
    for (TrackedTarget* t : world_.findComponents<TrackedTarget>())
        if (t->targetName == FloorTargetName && isFoundStatus(t->status())) {
            point = t->sceneObject().position();
            normal = t->sceneObject().rotation() * Vec3(0, 1, 0);
            return true;
        }
    return false;
}

std::optional<Vec3> GroundPlane::hitTest(Vec2 screenPoint) {
    std::optional<Ray> ray = Physics::screenRay(world_, screenPoint);
    Vec3 point, normal;
    if (!ray || !floorPlane(point, normal))
        return std::nullopt;
    float along = glm::dot(ray->direction, normal);
    // A ray almost parallel to the floor would divide by nearly zero below.
    if (std::abs(along) < 1e-6f)
        return std::nullopt;
    // With the floor at height 0, its normal up, the origin at height 1.5 and a direction whose y
    // is -0.5, this gives -1.5 / -0.5 = 3.
    float distance = glm::dot(point - ray->origin, normal) / along;
    // The negated test also refuses NaN, which a plain distance <= 0 would let through.
    if (!(distance > 0))
        return std::nullopt;
    return ray->origin + ray->direction * distance;
}

} // namespace refit
