#pragma once
// Registers the AR module's components beyond the tracked targets: anchor stages, content
// positioning, the plane finder and the ground-plane interface.

namespace refit {
class TypeRegistry;
void registerAr(TypeRegistry& registry);
} // namespace refit
