/*
 * Makes the model component known to the type registry and ties the Model type to the glTF reader,
 * whose result is handed over as a plain Asset.
 */
#include "platform/model/RegisterModel.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "platform/model/ModelInstance.h"

#include <typeindex>

namespace refit {

void registerModel(TypeRegistry& registry) {
    registry.add<ModelInstance>();
    AssetStore::registerLoader(typeid(Model), [](AssetStore& store, const std::string& path) {
        return std::static_pointer_cast<Asset>(GltfLoader::load(store, path));
    });
}

} // namespace refit
