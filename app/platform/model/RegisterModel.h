#pragma once
namespace refit {
class TypeRegistry;
// Registers ModelInstance and the asset loader that reads .gltf and .glb files as Model.
void registerModel(TypeRegistry& registry);
} // namespace refit
