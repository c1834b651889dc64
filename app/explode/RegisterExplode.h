#pragma once
// Registers the exploded view's components and the platform modules they rest on (tweens,
// the dotted-line drawer, the touch gestures, the small UI behaviours).

namespace refit {
class TypeRegistry;
void registerExplode(TypeRegistry& registry);
} // namespace refit
