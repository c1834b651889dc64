#pragma once
// Registers the input module's reflected names (touch phases). The input system itself needs no
// registration: Input::of(world) makes it on first use.

namespace refit {
class TypeRegistry;
void registerInput(TypeRegistry& registry);
} // namespace refit
