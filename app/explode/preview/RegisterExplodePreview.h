#pragma once
// Registers the piece preview's components and the modules they rest on.

namespace refit {
class TypeRegistry;
void registerExplodePreview(TypeRegistry& registry);
} // namespace refit
