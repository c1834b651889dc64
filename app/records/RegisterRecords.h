#pragma once
namespace refit {
class TypeRegistry;
// Registers the piece record type and the components that author records.
void registerRecords(TypeRegistry& registry);
} // namespace refit
