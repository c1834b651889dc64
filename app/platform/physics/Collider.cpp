/*
 * Connects a collider's life cycle to the Physics system: enabling registers it, disabling or
 * destroying removes it. The body itself is made later, when Physics syncs.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void Collider::bind(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger).property("hasBody", &Collider::hasBody);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object, so a Rigidbody there wins over one on an
    // ancestor.
    for (const SceneObject* o = &sceneObject(); o; o = o->parent())
        if (auto* body = o->getComponent<Rigidbody>())
            return body;
    return nullptr;
}

Aabb Collider::bounds() const {
    if (Physics* physics = world().findSystem<Physics>(); physics && body_ != 0)
        return physics->bodyBounds(*this);
    return {sceneObject().position(), Vec3(0)};
}

void Collider::onEnabled() {
    Physics::of(world()).addCollider(*this);
}

void Collider::onDisabled() {
    if (Physics* physics = world().findSystem<Physics>())
        physics->removeCollider(*this);
}

void Collider::onDestroyed() {
    // A collider that was disabled first is no longer registered, and removeCollider then returns
    // at once.
    if (Physics* physics = world().findSystem<Physics>())
        physics->removeCollider(*this);
}

} // namespace refit
