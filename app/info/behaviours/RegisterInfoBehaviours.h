#pragma once
// Registers the small UI behaviours (labels, activation switches, animation switches).

namespace refit {
class TypeRegistry;
void registerInfoBehaviours(TypeRegistry& registry);
} // namespace refit
