/*
 * Converts between the engine's Value and JSON, and names values for error messages. Two readers,
 * one for each JSON library in use, recurse through arrays and objects and apply the same number
 * rules, so a text gives the same Value either way. A conversion error gains the index or key of
 * each level it passes on its way out, which leads the reader to the bad entry. valueToJson() goes
 * the other way and writes object and component references as scene paths.
 */
#include "platform/scene/Value.h"

#include "platform/assets/Asset.h"
#include "platform/scene/Component.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/detail/JsonDom.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace refit {

const char* valueKindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::None:
        return "nothing";
    case ValueKind::Bool:
        return "a bool";
    case ValueKind::Int:
        return "an integer";
    case ValueKind::Float:
        return "a number";
    case ValueKind::String:
        return "a string";
    case ValueKind::List:
        return "a list";
    case ValueKind::Map:
        return "an object";
    case ValueKind::Object:
        return "a scene object";
    case ValueKind::Component:
        return "a component";
    case ValueKind::Asset:
        return "an asset";
    }
    return "a value";
}

// Adds the size for lists, as in "a list of 2", and calls an integer "a number", unlike
// valueKindName().
std::string describe(const Value& value) {
    if (auto* l = value.get<ValueList>())
        return "a list of " + std::to_string(l->size());
    if (value.kind() == ValueKind::Int)
        return "a number";
    return valueKindName(value.kind());
}

// Accepts integers too. Above 16777216 a float cannot hold every integer, so 16777217 comes back
// as 16777216.
float Value::asFloat() const {
    if (auto* i = get<int>())
        return static_cast<float>(*i);
    if (auto* f = get<float>())
        return *f;
    throw std::runtime_error("expected a number, found " + describe(*this));
}

// Returns null both for a value that is not a map and for a missing key. The pointer refers into
// this value's own map, so it lasts only as long as that entry does.
const Value* Value::member(const std::string& key) const {
    if (auto* m = get<ValueMap>())
        for (auto& [k, v] : *m)
            if (k == key)
                return &v;
    return nullptr;
}

Value valueFromJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null:
        return {};
    case nlohmann::json::value_t::boolean:
        return j.get<bool>();
    // Integers outside the 32-bit range become floats and may lose digits: -3000000000 turns into
    // a float, while -5 stays an int.
    case nlohmann::json::value_t::number_integer: {
        auto i = j.get<long long>();
        if (i > INT32_MAX || i < INT32_MIN)
            return static_cast<float>(i);
        return static_cast<int>(i);
    }
    case nlohmann::json::value_t::number_unsigned: {
        // Read as unsigned: beyond the signed range a cast would wrap to a small negative.
        auto u = j.get<unsigned long long>();
        if (u > INT32_MAX)
            return static_cast<float>(u);
        return static_cast<int>(u);
    }
    // The check is made on the narrowed number: 1e39 is finite as a double but infinite as a
    // float, so it is refused. The integer cases need no such check, as even the largest 64-bit
    // value is far below the float limit.
    case nlohmann::json::value_t::number_float: {
        double d = j.get<double>();
        if (!std::isfinite(narrowToFloat(d)))
            throw ConversionError(
                fmt::format("the number {} is beyond the range of a float (about 3.4e38)", d));
        return d;
    }
    case nlohmann::json::value_t::string:
        return j.get<std::string>();
    case nlohmann::json::value_t::array: {
        ValueList list;
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                list.push_back(valueFromJson(j[i]));
            } catch (const ConversionError& e) {
                detail::rethrowAtIndex(i, e);
            }
        }
        return list;
    }
    case nlohmann::json::value_t::object: {
        ValueMap map;
        for (auto& [k, item] : j.items()) {
            try {
                map.emplace_back(k, valueFromJson(item));
            } catch (const ConversionError& e) {
                throw ConversionError(fmt::format("{}: {}", quotedExcerpt(k), e.what()));
            }
        }
        return map;
    }
    // Binary and discarded JSON values have no counterpart here and become an empty Value.
    default:
        return {};
    }
}

namespace detail {

// Must keep to the same results as valueFromJson(). The unchecked reads rely on the switch having
// already established the element's type.
Value valueFromDom(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::NULL_VALUE:
        return {};
    case element_type::BOOL:
        return e.get_bool().value_unsafe();
    case element_type::INT64: {
        std::int64_t i = e.get_int64().value_unsafe();
        if (i > INT32_MAX || i < INT32_MIN)
            return static_cast<float>(i);
        return static_cast<int>(i);
    }
    // simdjson reports this type only for numbers too large for a signed 64-bit integer, so an int
    // could not hold them and no range test is needed.
    case element_type::UINT64:
        return static_cast<float>(e.get_uint64().value_unsafe());
    case element_type::DOUBLE: {
        double d = e.get_double().value_unsafe();
        if (!std::isfinite(narrowToFloat(d)))
            throw ConversionError(
                fmt::format("the number {} is beyond the range of a float (about 3.4e38)", d));
        return d;
    }
    case element_type::STRING:
        return std::string(e.get_string().value_unsafe());
    case element_type::ARRAY: {
        simdjson::dom::array items(e);
        ValueList list;
        list.reserve(items.size());
        // Counted by hand because the loop yields elements without an index, which the error path
        // needs.
        std::size_t i = 0;
        for (simdjson::dom::element item : items) {
            try {
                list.push_back(valueFromDom(item));
            } catch (const ConversionError& error) {
                rethrowAtIndex(i, error);
            }
            ++i;
        }
        return list;
    }
    case element_type::OBJECT: {
        // In key order, and of a key given twice the last value, as the tree has them.
        std::vector<std::pair<std::string_view, simdjson::dom::element>> fields;
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(e))
            fields.emplace_back(field.key, field.value);
        // The sort must be stable, so that equal keys keep their document order and the last of a
        // run is the last one written. {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3; b:1 is then
        // skipped, leaving a:2, b:3.
        std::stable_sort(fields.begin(), fields.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        ValueMap map;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // An overridden entry is skipped before conversion, so an out-of-range number in it
            // raises no error.
            if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first)
                continue;
            try {
                map.emplace_back(std::string(fields[i].first), valueFromDom(fields[i].second));
            } catch (const ConversionError& error) {
                throw ConversionError(
                    fmt::format("{}: {}", quotedExcerpt(fields[i].first), error.what()));
            }
        }
        return map;
    }
    }
    return {};
}

} // namespace detail

// Walks up to the root, putting each parent in front: Hinge under Door under Hall gives
// "Hall/Door/Hinge".
std::string objectPath(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* p = object.parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

// Recurses through lists and maps. References that no longer lead to anything become null instead
// of failing.
nlohmann::json valueToJson(const Value& v) {
    using nlohmann::json;
    switch (v.kind()) {
    case ValueKind::None:
        return nullptr;
    case ValueKind::Bool:
        return *v.get<bool>();
    case ValueKind::Int:
        return *v.get<int>();
    case ValueKind::Float: {
        float f = *v.get<float>();
        // JSON has no infinity or NaN, and parsing the text fmt gives for them would throw.
        // saveSettings() reads its text back before writing partly because of this null.
        if (!std::isfinite(f))
            return nullptr;
        // Shortest text that reads back as the same float, so dumps stay stable and readable.
        return json::parse(fmt::format("{}", f));
    }
    case ValueKind::String:
        return *v.get<std::string>();
    case ValueKind::List: {
        json out = json::array();
        for (auto& item : *v.get<ValueList>())
            out.push_back(valueToJson(item));
        return out;
    }
    case ValueKind::Map: {
        json out = json::object();
        // Assigning by key means that, for a key held twice, the later entry wins.
        for (auto& [k, item] : *v.get<ValueMap>())
            out[k] = valueToJson(item);
        return out;
    }
    case ValueKind::Object: {
        auto* o = v.get<Ref<SceneObject>>()->get();
        return o ? json(objectPath(*o)) : json(nullptr);
    }
    // The "#" is what setAuthored() looks for to tell a component path from an object path, as in
    // "Hall/Door#Hinge".
    case ValueKind::Component: {
        auto* c = v.get<Ref<Component>>()->get();
        return c ? json(objectPath(c->sceneObject()) + "#" + c->typeName()) : json(nullptr);
    }
    // An asset without a path is written as an empty string; null stands for no asset.
    case ValueKind::Asset: {
        auto& a = *v.get<std::shared_ptr<Asset>>();
        return a ? json(a->assetPath()) : json(nullptr);
    }
    }
    return nullptr;
}

} // namespace refit
