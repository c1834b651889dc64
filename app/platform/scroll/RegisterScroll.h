#pragma once
// Registers the carousel package's components (the scroll-position controller, the list and
// cell bases) and their enumerations.

namespace refit {
class TypeRegistry;
void registerScroll(TypeRegistry& registry);
} // namespace refit
