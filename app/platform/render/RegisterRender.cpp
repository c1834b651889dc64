/*
 * Makes the render components known to a type registry and teaches the asset store to turn a path
 * into a shader, a material or a texture.
 */
#include "platform/render/RegisterRender.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Light.h"
#include "platform/render/MaterialFile.h"
#include "platform/render/MeshPrimitive.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Reflection.h"

namespace refit {

namespace {

std::shared_ptr<Asset> loadShader(AssetStore& store, const std::string& path) {
    // The reader captures the store, so includes come from the same assets as the shader; parse
    // uses it only while it runs.
    return std::make_shared<Shader>(Shader::parse(
        store.readText(path), path, [&](const std::string& file) { return store.readText(file); }));
}

std::shared_ptr<Asset> loadTexture(AssetStore& store, const std::string& path) {
    return decodeTexture(store.readText(path), path);
}

} // namespace

void registerRender(TypeRegistry& registry) {
    registry.add<Camera>();
    registry.add<Light>();
    registry.add<MeshPrimitive>();
    // Components go into whichever registry is passed in, but the loaders are registered through
    // static calls that take no registry, so one time per process is enough.
    static bool loaders = false;
    if (!loaders) {
        loaders = true;
        AssetStore::registerLoader(typeid(Shader), loadShader);
        AssetStore::registerLoader(typeid(Material),
                                   [](AssetStore& store, const std::string& path) {
                                       return MaterialFile::load(store, path);
                                   });
        AssetStore::registerLoader(typeid(Texture), loadTexture);
    }
}

} // namespace refit
