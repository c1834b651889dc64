#pragma once
// Registers every type of the platform and of the exhibit's subsystems. The host and the tests
// call it once before loading scenes; calling it again does nothing.

namespace refit {
class TypeRegistry;
void registerAll(TypeRegistry& registry);
void registerAll();
} // namespace refit
