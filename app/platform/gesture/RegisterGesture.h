#pragma once
// Registers the touch gestures and selectables, and makes every world that has physics dispatch
// pointer presses and drags to colliders.

namespace refit {
class TypeRegistry;
void registerGesture(TypeRegistry& registry);
} // namespace refit
