#pragma once
// Registers the cutaway view's components.

namespace refit {
class TypeRegistry;
void registerCutaway(TypeRegistry& registry);
} // namespace refit
