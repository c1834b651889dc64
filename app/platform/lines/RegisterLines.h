#pragma once
// Registers the dotted-line drawer.

namespace refit {
class TypeRegistry;
void registerLines(TypeRegistry& registry);
} // namespace refit
