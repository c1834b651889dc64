/*
 * Turns scene JSON into a Scene and project JSON into a Project, refusing the input with a
 * SceneLoadError at the first problem found. A scene is built in two passes by Builder: the first
 * walks the nested object lists, creates objects and components and collects ids, and the second
 * applies the component fields once every id is known. Components waiting for the second pass hold
 * views into the parsed document, so the document has to outlive the builder. The project reader
 * works on a nlohmann tree instead and checks integer settings against a table of ranges.
 */
#include "platform/scene/SceneFile.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldLoader.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/detail/JsonDom.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <iterator>
#include <unordered_map>

namespace refit {

using nlohmann::json;

namespace {

// Callers depend on this not returning: the lines after a failed get read a value that was left
// unset.
[[noreturn]] void fail(const std::string& where, std::string what) {
    failAt(where, std::move(what));
}

namespace dom = simdjson::dom;

// A vector of three plain numbers read straight from the text; anything else (and any number a
// float cannot hold) takes the general conversion, which words the error.
bool readVec3(dom::element e, Vec3& out) {
    dom::array list;
    // The get yields an error code, so a non-array stops here before size() is asked. Exactly
    // three items also keeps out[i] within the vector.
    if (e.get_array().get(list) || list.size() != 3)
        return false;
    int i = 0;
    for (dom::element item : list) {
        switch (item.type()) {
        case dom::element_type::INT64:
            // Whole numbers such as 3 arrive as INT64, not DOUBLE, so both cases are needed.
            // Integers beyond the signed 64-bit range have a type of their own and go to the
            // general conversion.
            out[i] = static_cast<float>(item.get_int64().value_unsafe());
            break;
        case dom::element_type::DOUBLE: {
            float f = narrowToFloat(item.get_double().value_unsafe());
            // A double such as 1e39 is finite but above the float limit of about 3.4e38. By now
            // out may be partly written, so callers must ignore it when the result is false.
            if (!std::isfinite(f))
                return false;
            out[i] = f;
            break;
        }
        default:
            return false;
        }
        ++i;
    }
    return true;
}

// The keys an object entry may have.
enum ObjectKey {
    // The order must match objectKeys below, because the position found in that table is used
    // directly as one of these values. KeyCount stays last, since it sizes the arrays.
    Name,
    Id,
    Active,
    Layer,
    Position,
    Rotation,
    Scale,
    Components,
    Children,
    KeyCount
};
constexpr std::string_view objectKeys[KeyCount] = {
    "name", "id", "active", "layer", "position", "rotation", "scale", "components", "children"};

// A component whose fields are still to be applied. The data is a view into the parsed document,
// and the pointer stays good because the component is owned by its object through a unique_ptr.
struct PendingComponent {
    Component* component;
    dom::object data;
    std::size_t object; // its object's place
    std::size_t index;  // in the object's list of components
};

// Builds the scene from the document as it lies. Locations are kept as places (an object's list
// and index) and spelled out only for an error.
class Builder {
public:
    // Call objects() for the top list first and finish() once afterwards; finish() needs the
    // complete id map and the full list of pending components.
    Builder(World& world, Scene& scene) : world_(world), scene_(scene) {}

    // A list of objects: the scene's (parent NoPlace) or an object's children.
    void objects(dom::element list, std::size_t parentPlace, SceneObject* parent) {
        dom::array items;
        if (list.get_array().get(items))
            fail(listWhere(parentPlace), "expected a list of objects");
        std::size_t i = 0;
        for (dom::element item : items) {
            // The place is recorded before descending, and its number is passed on instead of a
            // reference, because nested children grow places_ and may move its storage.
            places_.push_back({parentPlace, i++});
            object(item, places_.size() - 1, parent);
        }
    }

    // Applies the fields of all components after the whole tree exists, so a component can refer
    // to an id that appears later in the file. The order is that of the file: an object's
    // components come before those of its children.
    void finish() {
        ResolveContext context = world_.resolveContext(&scene_);
        context.scene = &scene_;
        context.world = nullptr; // references stay inside the file
        context.ids = &ids_;
        for (auto& p : pending_) {
            try {
                // "type" names the component itself; "enabled" was applied when it was added.
                detail::applyFieldsFromDom(*p.component, *p.component->typeInfo(), p.data, context,
                                           {"type", "enabled"});
            } catch (JsonFailure& f) {
                // The failure knows only its location inside the component's data, so the
                // component's own path goes in front. Catching by reference and rethrowing with a
                // bare throw keeps this change.
                f.where = componentWhere(p.object, p.index) + f.where;
                throw;
            }
        }
    }

    static constexpr std::size_t NoPlace = static_cast<std::size_t>(-1);

private:
    // One step of a location. Following parent from place to place leads back to the scene's list,
    // which is enough to rebuild the path of an object.
    struct Place {
        std::size_t parent; // NoPlace for the scene's own list
        std::size_t index;
    };

    std::string listWhere(std::size_t parentPlace) const {
        return parentPlace == NoPlace ? "/objects" : where(parentPlace) + "/children";
    }
    // Recurses with listWhere up to the root. With places {NoPlace, 0}, {0, 0}, {0, 1}, place 2
    // has parent 0 and index 1, which gives "/objects/0/children/1".
    std::string where(std::size_t place) const {
        return fmt::format("{}/{}", listWhere(places_[place].parent), places_[place].index);
    }
    std::string componentWhere(std::size_t place, std::size_t index) const {
        return fmt::format("{}/components/{}", where(place), index);
    }

    // Creates one object and its subtree in a fixed order: keys, name, id, transform, flags,
    // components, children. A failure midway leaves a half-built scene, which parse() drops whole
    // as the exception passes through it.
    void object(dom::element j, std::size_t place, SceneObject* parent) {
        dom::object entry;
        if (j.get_object().get(entry))
            fail(where(place), "expected an object {\"name\": ...}");
        // One pass over the keys: of a key given twice the last value counts, and of unknown
        // keys the first in key order is named.
        dom::element at[KeyCount];
        // Tells which entries of at were filled; the others hold no usable element, so each read
        // of at is guarded by this array.
        bool has[KeyCount] = {};
        std::string_view unknown;
        bool anyUnknown = false;
        for (dom::key_value_pair field : entry) {
            int k = 0;
            while (k < KeyCount && objectKeys[k] != field.key)
                ++k;
            if (k == KeyCount) {
                // The flag, not the text, decides whether an unknown key was seen before. Given
                // "zap" and then "foo", the first is taken because the flag is off and the second
                // replaces it because it sorts lower.
                if (!anyUnknown || field.key < unknown)
                    unknown = field.key;
                anyUnknown = true;
                continue;
            }
            at[k] = field.value;
            has[k] = true;
        }
        if (anyUnknown)
            fail(where(place) + "/" + keyExcerpt(unknown),
                 fmt::format("unknown object key {}", quotedExcerpt(unknown)));
        std::string_view name;
        if (!has[Name] || at[Name].get_string().get(name))
            fail(where(place) + "/name", "expected the object's name as a string");
        // The name is copied into a string of its own, as the view points into the document, which
        // is gone after parsing.
        SceneObject& o = scene_.createObject(std::string(name), parent);
        if (has[Id]) {
            std::string_view id;
            if (at[Id].get_string().get(id))
                fail(where(place) + "/id", "expected a string");
            // emplace leaves an existing entry alone and reports false, so a second object with
            // the same id is refused and the first is not silently replaced. The id itself is
            // optional; without one the object cannot be found through ids_.
            if (!ids_.emplace(std::string(id), &o).second)
                fail(where(place) + "/id", fmt::format("the id \"{}\" is used twice", id));
        }
        // Converts one transform value by the general route and passes it to apply. It does
        // nothing when the key is absent, so the object keeps its default, and a conversion error
        // is reported under the key's path.
        auto transform = [&](ObjectKey key, auto apply) {
            if (!has[key])
                return;
            try {
                apply(detail::valueFromDom(at[key]));
            } catch (const ConversionError& e) {
                fail(where(place) + "/" + std::string(objectKeys[key]), e.what());
            }
        };
        Vec3 v;
        // The else branch serves two cases: an absent key, where transform returns at once, and a
        // value the quick route declined, which is converted afresh so that a partly written v is
        // not used.
        if (has[Position] && readVec3(at[Position], v))
            o.setLocalPosition(v);
        else
            transform(Position, [&](const Value& value) {
                o.setLocalPosition(ValueTraits<Vec3>::fromValue(value, nullptr));
            });
        transform(Rotation, [&](const Value& value) {
            o.setLocalRotation(ValueTraits<Quat>::fromValue(value, nullptr));
        });
        if (has[Scale] && readVec3(at[Scale], v))
            o.setLocalScale(v);
        else
            transform(Scale, [&](const Value& value) {
                o.setLocalScale(ValueTraits<Vec3>::fromValue(value, nullptr));
            });
        if (has[Active]) {
            bool active;
            if (at[Active].get_bool().get(active))
                fail(where(place) + "/active", "expected a bool");
            o.setActive(active);
        }
        if (has[Layer]) {
            const dom::element& l = at[Layer];
            // Stays at -1 when the value is neither an integer nor a string, so that the range
            // check below also refuses wrong types.
            std::int64_t layer = -1;
            std::string_view layerName;
            if (l.type() == dom::element_type::INT64)
                layer = l.get_int64().value_unsafe();
            else if (!l.get_string().get(layerName))
                layer = world_.layerFromName(layerName);
            // Tested on the 64-bit value before narrowing: 4294967296 is refused here, whereas a
            // cast to int first would typically turn it into 0.
            if (layer < 0 || layer > 31)
                fail(where(place) + "/layer",
                     "expected a layer number 0..31 or a layer name of the project");
            o.setLayer(static_cast<int>(layer));
        }
        if (has[Components]) {
            dom::array list;
            if (at[Components].get_array().get(list))
                fail(where(place) + "/components", "expected a list of components");
            // One buffer serves all objects. That works because the companions are finished before
            // the children are read, and reading the children clears it again.
            made_.clear();
            std::size_t i = 0;
            for (dom::element item : list)
                made_.push_back(component(o, item, place, i++));
            // Companions that a component requires and the file did not list.
            for (Component* c : made_)
                for (auto& required : c->typeInfo()->requiredComponents) {
                    // A listed component of a derived type also satisfies the requirement. A
                    // companion added here brings its own requirements along, and it is not put in
                    // pending_, so it keeps its default field values.
                    const TypeInfo& r = TypeRegistry::instance().get(required);
                    if (!o.getComponent(r))
                        o.addComponent(r);
                }
        }
        if (has[Children])
            objects(at[Children], place, &o);
    }

    // Adds one listed component and queues its data for finish(). Only the type and the enabled
    // flag are handled at once.
    Component* component(SceneObject& o, dom::element j, std::size_t place, std::size_t index) {
        dom::object entry;
        std::string_view typeName;
        bool found = false;
        dom::element type;
        if (!j.get_object().get(entry))
            type = detail::lastField(entry, "type", found);
        // When the entry is not an object, found is still false and the unset type element is not
        // touched.
        if (!found || type.get_string().get(typeName))
            fail(componentWhere(place, index), "expected a component {\"type\": ...}");
        // Scenes list the same few types over and over.
        if (typeName != lastTypeName_) {
            // The remembered name is a view into the document, so this cache may not be kept
            // longer than the document.
            lastType_ = TypeRegistry::instance().find(typeName);
            lastTypeName_ = typeName;
        }
        const TypeInfo* t = lastType_;
        // A registered type is not enough: it must be a component and have a create function, so
        // types that cannot be instantiated are refused with the same message.
        if (!t || !t->isComponent || !t->create)
            fail(componentWhere(place, index) + "/type",
                 fmt::format("unknown component type {}", quotedExcerpt(typeName)));
        // Companions are added after the listed components, so that listing one explicitly
        // does not make a second.
        Component& ref = o.addComponent(*t, false);
        dom::element enabled = detail::lastField(entry, "enabled", found);
        if (found) {
            bool on;
            if (enabled.get_bool().get(on))
                fail(componentWhere(place, index) + "/enabled", "expected a bool");
            ref.setEnabled(on);
        }
        pending_.push_back({&ref, entry, place, index});
        return &ref;
    }

    World& world_;
    Scene& scene_;
    // Filled during the first pass and handed to the field loader by address in finish(). The
    // scene owns the objects; these pointers only refer to them.
    std::unordered_map<std::string, SceneObject*> ids_;
    // Entries are added but not removed during a build, so a place number stays valid until
    // finish() has spelled out its errors.
    std::vector<Place> places_;
    std::vector<PendingComponent> pending_;
    std::vector<Component*> made_;
    std::string_view lastTypeName_;
    const TypeInfo* lastType_ = nullptr;
};

} // namespace

namespace SceneFile {

std::unique_ptr<Scene> parse(World& world, std::string_view text, const std::string& label,
                             int buildIndex) {
    // Declared outside the try block so that text errors can be caught on their own while the
    // document lives until the function ends, beyond the builder and its views.
    std::optional<detail::JsonDom> document;
    try {
        document.emplace(text);
    } catch (const JsonTextError& e) {
        throw SceneLoadError(fmt::format("{}: {}", label, e.what()));
    }
    std::string name = label;
    // The folder is cut before the extension, so a dot in a folder name does no harm.
    // "levels.v1/Main.old.json" becomes "Main.old.json" and then "Main.old".
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    auto scene = std::make_unique<Scene>(world, name, label, buildIndex);
    try {
        dom::object top;
        if (document->root().get_object().get(top))
            fail("", "expected a scene {\"objects\": [...]}");
        std::string_view unknown;
        // The predicate returns true for keys to refuse. "$schema" is let through and otherwise
        // ignored.
        if (detail::firstRefusedKey(
                top,
                [](std::string_view k) { return k != "objects" && k != "name" && k != "$schema"; },
                unknown))
            fail("/" + keyExcerpt(unknown),
                 fmt::format("unknown scene key {}", quotedExcerpt(unknown)));
        bool found = false;
        // The name in the file is only checked for its type; the scene keeps the name taken from
        // the label above.
        dom::element sceneName = detail::lastField(top, "name", found);
        if (found && !sceneName.is_string())
            fail("/name", "expected a string");
        Builder builder(world, *scene);
        dom::element objects = detail::lastField(top, "objects", found);
        // A file without "objects" is accepted and gives an empty scene.
        if (found)
            builder.objects(objects, Builder::NoPlace, nullptr);
        builder.finish();
    } catch (const JsonFailure& f) {
        // A JsonFailure carries a location that goes between the label and the message, while an
        // EngineError has only its message. Both end up as the one type that callers have to
        // catch.
        throw SceneLoadError(fmt::format("{}: {}: {}", label, f.where, f.what));
    } catch (const EngineError& e) {
        throw SceneLoadError(fmt::format("{}: {}", label, e.what()));
    }
    return scene;
}

// Reads the asset and passes its path on as the label, so the path prefixes parse errors and also
// supplies the scene's name.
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
            // Thrown inside the outer try, but SceneLoadError is not an AssetError, so the handler
            // below does not catch it and wrap it again.
            throw SceneLoadError(fmt::format("{}: {}", assetPath, e.what()));
        }
    } catch (const AssetError& e) {
        throw SceneLoadError(fmt::format("{}", e.what()));
    }
    // Throws each time it is called, and the code after each check relies on that: a value is read
    // as a string or list without a second test.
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
    // Unlike the other keys this one is required, and an empty list is refused too, so a returned
    // project has at least one scene.
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty())
        bad("/scenes", "expected the list of scene files in build order");
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
        if (!j["scenes"][i].is_string())
            bad(fmt::format("/scenes/{}", i), "expected a scene file path");
        // Added before the existence check, which then reads it back. If the file is absent the
        // exception discards the whole project, entry included.
        p.scenes.push_back(j["scenes"][i].get<std::string>());
        if (!assets.exists(p.scenes.back()))
            bad(fmt::format("/scenes/{}", i), fmt::format("no scene file \"{}\"", p.scenes.back()));
    }
    if (j.contains("layers")) {
        if (!j["layers"].is_object())
            bad("/layers", "expected {\"8\": \"Outline\", ...}");
        for (auto& [key, v] : j["layers"].items()) {
            // stoi throws when the key does not start with a number or the number does not fit an
            // int. The empty handler leaves n at -1, and the range check then reports it.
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
            // A pointer to member lets one loop check and store every integer setting in the
            // table; a new one needs only a row there, with both limits inclusive.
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
            // Handled apart from the table because its value is a list of paths and not a bounded
            // integer.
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
            // A group counts as known only if the table has a row for it. The language setting
            // below has no row and is reachable because "idleSeconds" puts "kiosk" in the table.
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
                // Must come before the end test on the table search, which finds nothing for this
                // key.
                if (group == "kiosk" && key == "language") {
                    if (!v.is_string() || !isLanguageTag(v.get<std::string>()))
                        bad(where + "/language",
                            "expected a language tag such as \"en\" or \"fr\"");
                    p.settings.language = v.get<std::string>();
                    continue;
                }
                if (it == std::end(known))
                    bad(where + "/" + key, fmt::format("unknown {} setting \"{}\"", group, key));
                // Fractions and true or false are refused, so smoothEdges has to be written as 0
                // or 1. For a width, 16 and 8192 pass and 8193 does not. The value is compared in
                // 64 bits, so the later cast to int loses nothing.
                if (!v.is_number_integer() || v.get<std::int64_t>() < it->min ||
                    v.get<std::int64_t>() > it->max)
                    bad(where + "/" + key,
                        fmt::format("expected a whole number from {} to {}", it->min, it->max));
                p.settings.*(it->field) = static_cast<int>(v.get<std::int64_t>());
            }
        }
    }
    // Runs last, so a bad value under a known key is reported before an unknown key.
    for (auto& [key, v] : j.items())
        if (key != "name" && key != "scenes" && key != "layers" && key != "settings" &&
            key != "$schema")
            bad("/" + key, fmt::format("unknown project key \"{}\"", key));
    return p;
}

} // namespace SceneFile

} // namespace refit
