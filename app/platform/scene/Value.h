#pragma once
// A dynamically typed value: what reflection reads from fields, passes to operations and signal
// listeners, and converts from and to scene data. Vectors, quaternions and colours travel as
// lists of numbers.

#include "platform/scene/Ref.h"

#include <nlohmann/json_fwd.hpp>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace refit {

class SceneObject;
class Component;
class Asset;
struct Value;

// A double as a float: out of float range becomes an infinity of its sign, NaN stays NaN.
inline float narrowToFloat(double d) {
    constexpr double Max = std::numeric_limits<float>::max();
    if (d > Max)
        return std::numeric_limits<float>::infinity();
    if (d < -Max)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

using ValueList = std::vector<Value>;
using ValueMap = std::vector<std::pair<std::string, Value>>;

enum class ValueKind { None, Bool, Int, Float, String, List, Map, Object, Component, Asset };
const char* valueKindName(ValueKind kind);

struct Value {
    using Variant = std::variant<std::monostate, bool, int, float, std::string, ValueList, ValueMap,
                                 Ref<SceneObject>, Ref<Component>, std::shared_ptr<Asset>>;
    Variant data;

    Value() = default;
    Value(bool b) : data(b) {}
    Value(int i) : data(i) {}
    Value(float f) : data(f) {}
    // Beyond float range becomes an infinity (which no field accepts), never an undefined cast.
    Value(double d) : data(narrowToFloat(d)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(ValueList l) : data(std::move(l)) {}
    Value(ValueMap m) : data(std::move(m)) {}
    Value(Ref<SceneObject> r) : data(r) {}
    Value(Ref<Component> r) : data(r) {}
    Value(std::shared_ptr<Asset> a) : data(std::move(a)) {}

    ValueKind kind() const { return static_cast<ValueKind>(data.index()); }
    bool isNone() const { return kind() == ValueKind::None; }
    bool isNumber() const { return kind() == ValueKind::Int || kind() == ValueKind::Float; }
    float asFloat() const; // Int or Float; throws otherwise
    template <class T>
    const T* get() const {
        return std::get_if<T>(&data);
    }
    const Value* member(const std::string& key) const; // for maps; nullptr when absent
};

// A short description for error messages: "a number", "a string", "a list of 3".
std::string describe(const Value& value);

// Converting between values and JSON. fromJson maps numbers with a fraction to Float and others
// to Int, objects to maps. toJson writes references as their scene paths ("Root/Child" or
// "Root/Child#Type") and assets as their asset paths.
Value valueFromJson(const nlohmann::json& json);
nlohmann::json valueToJson(const Value& value);

// The path of an object from its scene's root ("Canvas/Panel/Title").
std::string objectPath(const SceneObject& object);

} // namespace refit
