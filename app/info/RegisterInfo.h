#pragma once
namespace refit {
class TypeRegistry;
// Registers the information side's components and the UIMode enumeration.
void registerInfo(TypeRegistry& registry);
} // namespace refit
