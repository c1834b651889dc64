#pragma once
namespace refit {
class TypeRegistry;
// Registers the video controller.
void registerVideoUi(TypeRegistry& registry);
} // namespace refit
