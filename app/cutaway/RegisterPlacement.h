#pragma once
// Registers the floor placement's components.

namespace refit {
class TypeRegistry;
void registerPlacement(TypeRegistry& registry);
} // namespace refit
