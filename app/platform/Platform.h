#pragma once
// Registers the platform's own component and record types with the reflection registry.

namespace refit {
class TypeRegistry;
void registerPlatform(TypeRegistry& registry);
} // namespace refit
