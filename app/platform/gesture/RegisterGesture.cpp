/*
 * Adds the gesture component types to the registry and ties ColliderDrags to the creation of
 * physics.
 */
#include "platform/gesture/RegisterGesture.h"

#include "platform/gesture/ColliderDrags.h"
#include "platform/gesture/DragToMove.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TouchSelectable.h"
#include "platform/gesture/TwistToRotate.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerGesture(TypeRegistry& registry) {
    registry.add<TouchGesture>();
    registry.add<DragToMove>();
    registry.add<PinchToScale>();
    registry.add<TwistToRotate>();
    registry.add<TouchSelectable>();
    // Asking for the system is what sets it up in that world, so the result is not needed.
    Physics::setCreatedHook([](World& world) { ColliderDrags::of(world); });
}

} // namespace refit
