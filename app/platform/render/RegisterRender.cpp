#include "platform/render/RegisterRender.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshPrimitive.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Reflection.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace refit {

namespace {

using nlohmann::json;

std::shared_ptr<Asset> loadShader(AssetStore& store, const std::string& path) {
    return std::make_shared<Shader>(Shader::parse(
        store.readText(path), path, [&](const std::string& file) { return store.readText(file); }));
}

std::shared_ptr<Asset> loadTexture(AssetStore& store, const std::string& path) {
    return decodeTexture(store.readText(path), path);
}

std::shared_ptr<Asset> loadMaterial(AssetStore& store, const std::string& path) {
    std::string text = store.readText(path);
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw AssetError(
            fmt::format("Material::load(): {}: not valid JSON (byte {})", path, e.byte));
    }
    auto fail = [&](const std::string& where, const std::string& what) {
        throw AssetError(fmt::format("Material::load(): {}: {}: {}", path, where, what));
    };
    if (!j.is_object())
        fail("/", "expected an object");
    if (!j.contains("shader") || !j["shader"].is_string())
        fail("/shader", "expected the name of a shader");
    auto m = std::make_shared<Material>(j["shader"].get<std::string>());
    if (j.contains("name")) {
        if (!j["name"].is_string())
            fail("/name", "expected a string");
        m->setName(j["name"].get<std::string>());
    }
    if (j.contains("renderQueue")) {
        if (!j["renderQueue"].is_number_integer())
            fail("/renderQueue", "expected a whole number");
        m->setRenderQueue(j["renderQueue"].get<int>());
    }
    ResolveContext context;
    context.assets = &store;
    auto each = [&](const char* group, auto&& set) {
        if (!j.contains(group))
            return;
        if (!j[group].is_object())
            fail(std::string("/") + group, "expected an object of properties");
        for (auto& [key, value] : j[group].items()) {
            std::string where = fmt::format("/{}/{}", group, key);
            try {
                set(key, valueFromJson(value));
            } catch (const ConversionError& e) {
                fail(where, e.what());
            } catch (const AssetError& e) {
                fail(where, e.what());
            }
        }
    };
    each("colors", [&](const std::string& k, const Value& v) {
        m->setColor(k, ValueTraits<Rgba>::fromValue(v, &context));
    });
    each("floats", [&](const std::string& k, const Value& v) {
        m->setFloat(k, ValueTraits<float>::fromValue(v, &context));
    });
    each("vectors", [&](const std::string& k, const Value& v) {
        m->setVector(k, ValueTraits<Vec4>::fromValue(v, &context));
    });
    each("textures", [&](const std::string& k, const Value& v) {
        m->setTexture(k, ValueTraits<std::shared_ptr<Texture>>::fromValue(v, &context));
    });
    each("textureOffsets", [&](const std::string& k, const Value& v) {
        m->setTextureOffset(k, ValueTraits<Vec2>::fromValue(v, &context));
    });
    each("textureScales", [&](const std::string& k, const Value& v) {
        m->setTextureScale(k, ValueTraits<Vec2>::fromValue(v, &context));
    });
    return m;
}

} // namespace

void registerRender(TypeRegistry& registry) {
    registry.enumeration<CameraClearFlags>(
        {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});
    registry.enumeration<LightType>({{"Directional", 0}});
    registry.enumeration<PrimitiveShape>({{"Cube", 0}, {"Sphere", 1}, {"Quad", 2}});
    registry.add<Camera>();
    registry.add<Light>();
    registry.add<MeshPrimitive>();
    static bool loaders = false;
    if (!loaders) {
        loaders = true;
        AssetStore::registerLoader(typeid(Shader), loadShader);
        AssetStore::registerLoader(typeid(Material), loadMaterial);
        AssetStore::registerLoader(typeid(Texture), loadTexture);
    }
}

} // namespace refit
