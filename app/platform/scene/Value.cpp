#include "platform/scene/Value.h"

#include "platform/assets/Asset.h"
#include "platform/scene/Component.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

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

std::string describe(const Value& value) {
    if (auto* l = value.get<ValueList>())
        return "a list of " + std::to_string(l->size());
    if (value.kind() == ValueKind::Int)
        return "a number";
    return valueKindName(value.kind());
}

float Value::asFloat() const {
    if (auto* i = get<int>())
        return static_cast<float>(*i);
    if (auto* f = get<float>())
        return *f;
    throw std::runtime_error("expected a number, found " + describe(*this));
}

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
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
        auto i = j.get<long long>();
        if (i > INT32_MAX || i < INT32_MIN)
            return static_cast<float>(i);
        return static_cast<int>(i);
    }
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
    default:
        return {};
    }
}

std::string objectPath(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* p = object.parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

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
        for (auto& [k, item] : *v.get<ValueMap>())
            out[k] = valueToJson(item);
        return out;
    }
    case ValueKind::Object: {
        auto* o = v.get<Ref<SceneObject>>()->get();
        return o ? json(objectPath(*o)) : json(nullptr);
    }
    case ValueKind::Component: {
        auto* c = v.get<Ref<Component>>()->get();
        return c ? json(objectPath(c->sceneObject()) + "#" + c->typeName()) : json(nullptr);
    }
    case ValueKind::Asset: {
        auto& a = *v.get<std::shared_ptr<Asset>>();
        return a ? json(a->assetPath()) : json(nullptr);
    }
    }
    return nullptr;
}

} // namespace refit
