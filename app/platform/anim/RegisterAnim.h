#pragma once
namespace refit {
class TypeRegistry;
// Registers the animator's component types.
void registerAnim(TypeRegistry& registry);
} // namespace refit
