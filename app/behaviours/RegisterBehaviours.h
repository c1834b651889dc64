#pragma once
// Registers the small behaviours shared by the exploded view and the interface (labels,
// activation switches, animation switches).

namespace refit {
class TypeRegistry;
void registerBehaviours(TypeRegistry& registry);
} // namespace refit
