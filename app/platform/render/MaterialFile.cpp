/*
 * Turns a material file's JSON text into a Material. load reads and parses the text, then build
 * checks the top-level keys and fills the material group by group through the reflection's value
 * conversions. Failures inside build carry a JSON location, and load puts the asset path in front
 * before rethrowing them as AssetError. The first failure ends the load, so no half-filled
 * material is returned.
 */
#include "platform/render/MaterialFile.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/Texture.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace refit::MaterialFile {

namespace {

using nlohmann::json;

std::shared_ptr<Material> build(const json& j, AssetStore& store) {
    if (!j.is_object())
        failAt("/", "expected an object");
    // "$schema" is accepted here but not read.
    onlyKeys(j, "",
             {"shader", "name", "renderQueue", "colors", "floats", "vectors", "textures",
              "textureOffsets", "textureScales", "$schema"},
             "material key");
    // The shader is the one required key; the material's constructor takes its name.
    if (!j.contains("shader") || !j["shader"].is_string())
        failAt("/shader", "expected the name of a shader");
    auto m = std::make_shared<Material>(j["shader"].get<std::string>());
    if (j.contains("name")) {
        if (!j["name"].is_string())
            failAt("/name", "expected a string");
        m->setName(j["name"].get<std::string>());
    }
    if (j.contains("renderQueue")) {
        if (!j["renderQueue"].is_number_integer())
            failAt("/renderQueue", "expected a whole number");
        m->setRenderQueue(j["renderQueue"].get<int>());
    }
    // Conversions that refer to other assets, such as textures, find the store through this
    // context.
    ResolveContext context;
    context.assets = &store;
    // Runs set on each property of one group. A missing group is skipped, which leaves the
    // material's defaults in place.
    auto each = [&](const char* group, auto&& set) {
        if (!j.contains(group))
            return;
        if (!j[group].is_object())
            failAt(std::string("/") + group, "expected an object of properties");
        for (auto& [key, value] : j[group].items()) {
            try {
                set(key, valueFromJson(value));
            } catch (const ConversionError& e) {
                // Adds the property's place to an error that knows only the value: a bad "_Color"
                // under "colors" is reported at /colors/_Color.
                failAt(fmt::format("/{}/{}", group, key), e.what());
            } catch (const AssetError& e) {
                failAt(fmt::format("/{}/{}", group, key), e.what());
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
    // Offsets and scales share one entry per texture name, and each setter keeps the other's half,
    // so the order of these two groups does not matter.
    each("textureOffsets", [&](const std::string& k, const Value& v) {
        m->setTextureOffset(k, ValueTraits<Vec2>::fromValue(v, &context));
    });
    each("textureScales", [&](const std::string& k, const Value& v) {
        m->setTextureScale(k, ValueTraits<Vec2>::fromValue(v, &context));
    });
    return m;
}

} // namespace

// Errors from readText pass through unchanged, since the call stands outside both try blocks.
std::shared_ptr<Material> load(AssetStore& store, const std::string& assetPath) {
    std::string text = store.readText(assetPath);
    json j;
    try {
        j = parseJsonText(text);
    } catch (const JsonTextError& e) {
        throw AssetError(fmt::format("{}: {}", assetPath, e.what()));
    }
    try {
        return build(j, store);
    } catch (const JsonFailure& f) {
        throw AssetError(fmt::format("{}: {}: {}", assetPath, f.where, f.what));
    }
}

} // namespace refit::MaterialFile
