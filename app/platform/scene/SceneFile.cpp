#include "platform/scene/SceneFile.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldLoader.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace refit {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& where, std::string what) {
    failAt(where, std::move(what));
}

struct PendingComponent {
    Component* component;
    const json* data;
    std::string where;
};

class Builder {
public:
    Builder(World& world, Scene& scene) : world_(world), scene_(scene) {}

    void objects(const json& list, const std::string& where, SceneObject* parent) {
        if (!list.is_array())
            fail(where, "expected a list of objects");
        for (std::size_t i = 0; i < list.size(); ++i)
            object(list[i], fmt::format("{}/{}", where, i), parent);
    }

    void finish() {
        ResolveContext context = world_.resolveContext(&scene_);
        context.scene = &scene_;
        context.world = nullptr; // references stay inside the file
        context.ids = &ids_;
        for (auto& p : pending_)
            fields(p, context);
    }

private:
    void object(const json& j, const std::string& where, SceneObject* parent) {
        if (!j.is_object())
            fail(where, "expected an object {\"name\": ...}");
        onlyKeys(j, where,
                 {"name", "id", "active", "layer", "position", "rotation", "scale", "components",
                  "children"},
                 "object key");
        if (!j.contains("name") || !j["name"].is_string())
            fail(where + "/name", "expected the object's name as a string");
        SceneObject& o = scene_.createObject(j["name"].get<std::string>(), parent);
        if (j.contains("id")) {
            if (!j["id"].is_string())
                fail(where + "/id", "expected a string");
            if (!ids_.emplace(j["id"].get<std::string>(), &o).second)
                fail(where + "/id",
                     fmt::format("the id \"{}\" is used twice", j["id"].get<std::string>()));
        }
        auto transform = [&](const char* key, auto apply) {
            if (!j.contains(key))
                return;
            try {
                apply(valueFromJson(j[key]));
            } catch (const ConversionError& e) {
                fail(where + "/" + key, e.what());
            }
        };
        transform("position", [&](const Value& v) {
            o.setLocalPosition(ValueTraits<Vec3>::fromValue(v, nullptr));
        });
        transform("rotation", [&](const Value& v) {
            o.setLocalRotation(ValueTraits<Quat>::fromValue(v, nullptr));
        });
        transform("scale", [&](const Value& v) {
            o.setLocalScale(ValueTraits<Vec3>::fromValue(v, nullptr));
        });
        if (j.contains("active")) {
            if (!j["active"].is_boolean())
                fail(where + "/active", "expected a bool");
            o.setActive(j["active"].get<bool>());
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            int layer = -1;
            if (l.is_number_integer())
                layer = l.get<int>();
            else if (l.is_string())
                layer = world_.layerFromName(l.get<std::string>());
            if (layer < 0 || layer > 31)
                fail(where + "/layer",
                     "expected a layer number 0..31 or a layer name of the project");
            o.setLayer(layer);
        }
        if (j.contains("components")) {
            const json& list = j["components"];
            if (!list.is_array())
                fail(where + "/components", "expected a list of components");
            std::vector<Component*> made;
            for (std::size_t i = 0; i < list.size(); ++i)
                made.push_back(component(o, list[i], fmt::format("{}/components/{}", where, i)));
            // Companions that a component requires and the file did not list.
            for (Component* c : made)
                for (auto& required : c->typeInfo()->requiredComponents) {
                    const TypeInfo& r = TypeRegistry::instance().get(required);
                    if (!o.getComponent(r))
                        o.addComponent(r);
                }
        }
        if (j.contains("children"))
            objects(j["children"], where + "/children", &o);
    }

    Component* component(SceneObject& o, const json& j, const std::string& where) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            fail(where, "expected a component {\"type\": ...}");
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        if (!type || !type->isComponent || !type->create)
            fail(where + "/type",
                 fmt::format("unknown component type {}", quotedExcerpt(typeName)));
        // Companions are added after the listed components, so that listing one explicitly
        // does not make a second.
        Component& ref = o.addComponent(*type, false);
        if (j.contains("enabled")) {
            if (!j["enabled"].is_boolean())
                fail(where + "/enabled", "expected a bool");
            ref.setEnabled(j["enabled"].get<bool>());
        }
        pending_.push_back({&ref, &j, where});
        return &ref;
    }

    static void fields(const PendingComponent& p, const ResolveContext& context) {
        // "type" names the component itself; "enabled" was applied when it was added.
        applyFields(*p.component, *p.component->typeInfo(), *p.data, p.where, context,
                    {"type", "enabled"});
    }

    World& world_;
    Scene& scene_;
    std::unordered_map<std::string, SceneObject*> ids_;
    std::vector<PendingComponent> pending_;
};

} // namespace

namespace SceneFile {

std::unique_ptr<Scene> parse(World& world, std::string_view text, const std::string& label,
                             int buildIndex) {
    json j;
    try {
        j = parseJsonText(text);
    } catch (const JsonTextError& e) {
        throw SceneLoadError(fmt::format("{}: {}", label, e.what()));
    }
    std::string name = label;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    auto scene = std::make_unique<Scene>(world, name, label, buildIndex);
    try {
        if (!j.is_object())
            fail("", "expected a scene {\"objects\": [...]}");
        onlyKeys(j, "", {"objects", "name", "$schema"}, "scene key");
        if (j.contains("name")) {
            if (!j["name"].is_string())
                fail("/name", "expected a string");
        }
        Builder builder(world, *scene);
        if (j.contains("objects"))
            builder.objects(j["objects"], "/objects", nullptr);
        builder.finish();
    } catch (const JsonFailure& f) {
        throw SceneLoadError(fmt::format("{}: {}: {}", label, f.where, f.what));
    } catch (const EngineError& e) {
        throw SceneLoadError(fmt::format("{}: {}", label, e.what()));
    }
    return scene;
}

std::unique_ptr<Scene> load(World& world, const std::string& assetPath, int buildIndex) {
    std::string text;
    try {
        text = world.assets().readText(assetPath);
    } catch (const AssetError& e) {
        throw SceneLoadError(fmt::format("{}", e.what()));
    }
    return parse(world, text, assetPath, buildIndex);
}

Project loadProject(AssetStore& assets, const std::string& assetPath) {
    json j;
    try {
        std::string text = assets.readText(assetPath);
        try {
            j = parseJsonText(text);
        } catch (const JsonTextError& e) {
            throw SceneLoadError(fmt::format("{}: {}", assetPath, e.what()));
        }
    } catch (const AssetError& e) {
        throw SceneLoadError(fmt::format("{}", e.what()));
    }
    auto bad = [&](const std::string& where, const std::string& what) {
        throw SceneLoadError(fmt::format("{}: {}: {}", assetPath, where, what));
    };
    Project p;
    if (!j.is_object())
        bad("/", "expected a project {\"scenes\": [...]}");
    if (j.contains("name")) {
        if (!j["name"].is_string())
            bad("/name", "expected a string");
        p.name = j["name"].get<std::string>();
    }
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty())
        bad("/scenes", "expected the list of scene files in build order");
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
        if (!j["scenes"][i].is_string())
            bad(fmt::format("/scenes/{}", i), "expected a scene file path");
        p.scenes.push_back(j["scenes"][i].get<std::string>());
        if (!assets.exists(p.scenes.back()))
            bad(fmt::format("/scenes/{}", i), fmt::format("no scene file \"{}\"", p.scenes.back()));
    }
    if (j.contains("layers")) {
        if (!j["layers"].is_object())
            bad("/layers", "expected {\"8\": \"Outline\", ...}");
        for (auto& [key, v] : j["layers"].items()) {
            int n = -1;
            try {
                n = std::stoi(key);
            } catch (...) {
            }
            if (n < 0 || n > 31 || !v.is_string())
                bad("/layers/" + key, "expected a layer number 0..31 and its name");
            p.layers[n] = v.get<std::string>();
        }
    }
    if (j.contains("settings")) {
        const json& settings = j["settings"];
        if (!settings.is_object())
            bad("/settings", "expected an object");
        // group -> key -> field; a group or key not listed here is refused.
        struct Setting {
            const char* group;
            const char* key;
            int ProjectSettings::*field;
            int min, max;
        };
        const Setting known[] = {{"screen", "width", &ProjectSettings::screenWidth, 16, 8192},
                                 {"screen", "height", &ProjectSettings::screenHeight, 16, 8192},
                                 {"quality", "antiAliasing", &ProjectSettings::antiAliasing, 1, 16},
                                 {"quality", "smoothEdges", &ProjectSettings::smoothEdges, 0, 1},
                                 {"kiosk", "idleSeconds", &ProjectSettings::idleSeconds, 0, 86400}};
        for (auto& entry : settings.items()) {
            const std::string group = entry.key();
            const auto& keys = entry.value();
            std::string where = "/settings/" + group;
            if (group == "video") {
                if (!keys.is_object())
                    bad(where, "expected an object");
                for (auto& [key, v] : keys.items()) {
                    if (key != "mediaFolders")
                        bad(where + "/" + keyExcerpt(key),
                            fmt::format("unknown video setting {}", quotedExcerpt(key)));
                    if (!v.is_array())
                        bad(where + "/mediaFolders", "expected a list of folder paths");
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        if (!v[i].is_string() || v[i].get<std::string>().empty())
                            bad(fmt::format("{}/mediaFolders/{}", where, i),
                                "expected a folder path");
                        p.settings.mediaFolders.push_back(v[i].get<std::string>());
                    }
                }
                continue;
            }
            if (std::none_of(std::begin(known), std::end(known),
                             [&](const Setting& s) { return group == s.group; }))
                bad(where, fmt::format("unknown settings group \"{}\"", group));
            if (!keys.is_object())
                bad(where, "expected an object");
            for (auto& item : keys.items()) {
                const std::string key = item.key();
                const auto& v = item.value();
                auto it = std::find_if(std::begin(known), std::end(known), [&](const Setting& s) {
                    return group == s.group && key == s.key;
                });
                if (group == "kiosk" && key == "language") {
                    if (!v.is_string() || !isLanguageTag(v.get<std::string>()))
                        bad(where + "/language",
                            "expected a language tag such as \"en\" or \"fr\"");
                    p.settings.language = v.get<std::string>();
                    continue;
                }
                if (it == std::end(known))
                    bad(where + "/" + key, fmt::format("unknown {} setting \"{}\"", group, key));
                if (!v.is_number_integer() || v.get<std::int64_t>() < it->min ||
                    v.get<std::int64_t>() > it->max)
                    bad(where + "/" + key,
                        fmt::format("expected a whole number from {} to {}", it->min, it->max));
                p.settings.*(it->field) = static_cast<int>(v.get<std::int64_t>());
            }
        }
    }
    for (auto& [key, v] : j.items())
        if (key != "name" && key != "scenes" && key != "layers" && key != "settings" &&
            key != "$schema")
            bad("/" + key, fmt::format("unknown project key \"{}\"", key));
    return p;
}

} // namespace SceneFile

} // namespace refit
