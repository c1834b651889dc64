#pragma once
namespace refit {
class TypeRegistry;
// Registers the piece selector and the hit marker, with the records, the exploded view and the
// information side they work with.
void registerSpecimen(TypeRegistry& registry);
} // namespace refit
