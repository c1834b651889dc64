#pragma once
// Registers the tweening module's scene-data names (the easing curves).

namespace refit {
class TypeRegistry;
void registerTween(TypeRegistry& registry);
} // namespace refit
