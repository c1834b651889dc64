#pragma once
namespace refit {
class TypeRegistry;
// Registers the piece list carousel (its cells, their manager and the filler that reads the
// selector's records), with the selector it reads from.
void registerPieceList(TypeRegistry& registry);
} // namespace refit
