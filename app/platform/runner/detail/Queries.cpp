/*
 * Answers a dump key by matching its prefix, finding the object or asset that the rest of the key
 * names, and turning what it reads into JSON. Control enters through query; the forms that name a
 * component type share one lookup by name and one parser for the bracketed index, and the material
 * form ends in a property lookup. Nothing is kept between calls, so an answer shows the world at
 * that moment. A known form that names something wrong raises ScriptError, except that exists
 * answers false for a missing object.
 */
#include "platform/runner/detail/Queries.h"

#include "platform/ar/Tracking.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Value.h"

#include <fmt/format.h>

#include <charconv>

namespace refit::detail {

using nlohmann::json;

// Components already marked for destruction are left out, although the object may still hold them,
// and so are those without type information. The pointers are borrowed from the object.
std::vector<Component*> componentsOf(const SceneObject& object, const TypeInfo& type) {
    std::vector<Component*> found;
    for (const auto& c : object.components())
        if (!c->isDestroying() && c->typeInfo() && c->typeInfo()->isA(type))
            found.push_back(c.get());
    return found;
}

const TypeInfo& componentType(const std::string& name) {
    const TypeInfo* type = TypeRegistry::instance().find(name);
    // A registered type that is not a component gets the same error as an unregistered name.
    if (!type || !type->isComponent)
        throw ScriptError(fmt::format("unknown component type \"{}\"", name));
    return *type;
}

// "Name[3]" -> ("Name", 3); "Name" -> ("Name", 0).
std::pair<std::string, std::size_t> indexed(const std::string& text) {
    auto open = text.find('[');
    if (open == std::string::npos || text.back() != ']')
        return {text, 0};
    std::size_t index = 0;
    const char* first = text.data() + open + 1;
    const char* last = text.data() + text.size() - 1;
    auto [end, error] = std::from_chars(first, last, index);
    // For "Light[3]" the parsed range is just "3". Comparing end with last rejects "[1x]"; empty
    // brackets, a minus sign and a number too large for size_t come back as errors.
    if (error != std::errc() || end != last)
        throw ScriptError(fmt::format("\"{}\": expected an index such as [1]", text));
    return {text.substr(0, open), index};
}

namespace {

// Floats as the runner prints every float: the shortest text that reads back the same.
json floats(std::initializer_list<float> values) {
    ValueList list;
    for (float v : values)
        list.emplace_back(v);
    return valueToJson(Value(std::move(list)));
}

// A material property by name: a colour, a float, a vector, a texture (its name), or a
// texture's offset with ".offset".
json materialProperty(const Material& m, const std::string& property, const std::string& key) {
    // Tested before the maps, so a name with this ending is read as a texture offset:
    // "main.offset" has 11 characters, and dropping 7 leaves "main".
    if (property.ends_with(".offset")) {
        std::string texture = property.substr(0, property.size() - 7);
        Vec2 o = m.textureOffset(texture);
        return floats({o.x, o.y});
    }
    // The order of the searches decides when two maps hold the same name: colour, float, vector,
    // then texture.
    if (auto it = m.colors().find(property); it != m.colors().end())
        return floats({it->second.r, it->second.g, it->second.b, it->second.a});
    if (auto it = m.floats().find(property); it != m.floats().end())
        return valueToJson(Value(it->second));
    if (auto it = m.vectors().find(property); it != m.vectors().end())
        return floats({it->second.x, it->second.y, it->second.z, it->second.w});
    if (auto it = m.textures().find(property); it != m.textures().end()) {
        // A texture property with nothing assigned prints as null, unlike an unknown property,
        // which throws. A texture without an asset path is shown by its size instead, such as [64,
        // 32].
        if (!it->second)
            return nullptr;
        if (!it->second->assetPath().empty())
            return it->second->assetPath();
        return json::array({it->second->width(), it->second->height()});
    }
    throw ScriptError(
        fmt::format("dump \"{}\": the material has no property \"{}\"", key, property));
}

json material(World& world, const std::string& rest, const std::string& key) {
    // The property follows the last dot that is not part of ".json" or ".offset".
    std::string target, property;
    if (rest.starts_with("asset:")) {
        auto end = rest.find(".json");
        // Six characters must follow: ".json" and the dot after it. In "asset:a.json.tint" end is
        // 7, so 6 characters from position 6 give "a.json" and the property starts at 13.
        if (end == std::string::npos || end + 6 > rest.size())
            throw ScriptError(
                fmt::format("dump \"{}\": expected \"material:asset:x.json.name\"", key));
        target = rest.substr(6, end - 1);
        property = rest.substr(end + 6);
        std::shared_ptr<Material> m;
        // Failures of the load are passed on as ScriptError with their message, the one error type
        // that query promises.
        try {
            m = world.assets().load<Material>(target);
        } catch (const std::exception& e) {
            throw ScriptError(e.what());
        }
        if (!m)
            throw ScriptError(fmt::format("\"{}\" is not a material", target));
        return materialProperty(*m, property, key);
    }
    auto hash = rest.find('#');
    // The search starts at the hash, so dots in object names do not count. The first dot after it
    // ends the slot, which keeps a property such as "main.offset" whole.
    auto dot = rest.find('.', hash == std::string::npos ? 0 : hash);
    if (hash == std::string::npos || dot == std::string::npos)
        throw ScriptError(
            fmt::format("dump \"{}\": expected \"material:Path#Renderer[slot].property\"", key));
    property = rest.substr(dot + 1);
    SceneObject* o = world.findObject(rest.substr(0, hash));
    if (!o)
        throw ScriptError(
            fmt::format("no object \"{}\" in the loaded scenes", rest.substr(0, hash)));
    // In "Box#Renderer[1].tint" the hash is at 3 and the dot at 15, so 11 characters give
    // "Renderer[1]", hence slot 1.
    auto [typeName, slot] = indexed(rest.substr(hash + 1, dot - hash - 1));
    // The cast gives null both for an absent component and for one that is not a renderer, so one
    // check covers the two.
    auto* renderer = dynamic_cast<Renderer*>(o->getComponent(componentType(typeName)));
    if (!renderer)
        throw ScriptError(fmt::format("\"{}\" has no renderer {}", rest.substr(0, hash), typeName));
    // The renderer's own copies once it has them (what it draws with), the shared ones before;
    // reading never makes copies.
    const auto& slots =
        renderer->hasOwnMaterials() ? renderer->materials() : renderer->sharedMaterials();
    if (slot >= slots.size() || !slots[slot])
        throw ScriptError(
            fmt::format("dump \"{}\": the renderer has no material in slot {}", key, slot));
    return materialProperty(*slots[slot], property, key);
}

} // namespace

bool query(World& world, const std::string& key, json& answer) {
    if (key.starts_with("exists:")) {
        std::string path = key.substr(7);
        auto hash = path.find('#');
        // Without a hash, substr receives npos and takes the whole path.
        SceneObject* o = world.findObject(path.substr(0, hash));
        answer = o != nullptr;
        if (o && hash != std::string::npos) {
            auto [typeName, index] = indexed(path.substr(hash + 1));
            // The index counts from 0: "Light[1]" asks for a second light, so it needs a size of
            // at least 2. An unknown type throws here, but only once the object is found.
            answer = componentsOf(*o, componentType(typeName)).size() > index;
        }
        return true;
    }
    if (key.starts_with("count:")) {
        std::string path = key.substr(6);
        auto hash = path.find('#');
        if (hash == std::string::npos)
            throw ScriptError(fmt::format("dump \"{}\": expected \"count:Path#Type\"", key));
        SceneObject* o = world.findObject(path.substr(0, hash));
        if (!o)
            throw ScriptError(
                fmt::format("no object \"{}\" in the loaded scenes", path.substr(0, hash)));
        // No index is split off here, so the whole text after the hash must be a type name.
        answer = componentsOf(*o, componentType(path.substr(hash + 1))).size();
        return true;
    }
    if (key.starts_with("material:")) {
        answer = material(world, key.substr(9), key);
        return true;
    }
    if (key.starts_with("tracking:")) {
        SceneObject* o = world.findObject(key.substr(9));
        auto* target = o ? o->getComponent<TrackedTarget>() : nullptr;
        if (!target)
            throw ScriptError(fmt::format("dump \"{}\": no tracked target there", key));
        answer = TypeRegistry::instance().enumName(target->status());
        return true;
    }
    if (key == "device:focusMode") {
        answer = static_cast<int>(ArSession::of(world).cameraDevice().focusMode());
        return true;
    }
    if (key == "device:supportedModes") {
        // Starting from an empty array makes a camera with no modes print [] and discards whatever
        // answer held before.
        answer = json::array();
        for (FocusMode m : ArSession::of(world).cameraDevice().supportedModes())
            answer.push_back(static_cast<int>(m));
        return true;
    }
    // For an unknown form, answer is left untouched.
    return false;
}

} // namespace refit::detail
