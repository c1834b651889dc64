#pragma once
namespace refit {
class TypeRegistry;
// Registers the specimen's record and component types.
void registerSpecimen(TypeRegistry& registry);
} // namespace refit
