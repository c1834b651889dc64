#pragma once
// Registers the UI toolkit's components (rectangles, canvas groups, masks, size fitters, scroll
// bars, slider tracks, scroll views) and their enumerations.

namespace refit {
class TypeRegistry;
void registerUi(TypeRegistry& registry);
} // namespace refit
