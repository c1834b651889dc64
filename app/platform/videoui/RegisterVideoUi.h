#pragma once
namespace refit {
class TypeRegistry;
// Registers the video controller and the video panel's controls.
void registerVideoUi(TypeRegistry& registry);
} // namespace refit
