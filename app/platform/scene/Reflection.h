#pragma once
// Reflection: every component, settings record and the scene object itself describe their fields,
// operations and signals once, in a `bind` function beside the class. Scene data sets fields by
// name, signal wiring and tween callbacks reach operations by name, the animator animates fields
// by name, and the scene runner calls and dumps by name.
//
//     class Spliter : public Component {
//         REFIT_TYPE(Spliter, Component)
//         ...
//     };
//     void Spliter::bind(TypeBuilder<Spliter>& t) {
//         t.field("distanceFromCenter", &Spliter::distanceFromCenter)
//          .op("SplitNext", &Spliter::SplitNext)
//          .property("LastSplittedIndex", &Spliter::LastSplittedIndex);
//     }
//
// Types are registered explicitly: registry.add<Spliter>() from one register function per
// subsystem. Registration is idempotent.

#include "platform/math/Types.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Value.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#define REFIT_TYPE(Class, BaseClass)                                                               \
public:                                                                                            \
    using ReflectedBase = BaseClass;                                                               \
    static constexpr const char* TypeName = #Class;                                                \
    static void bind(::refit::TypeBuilder<Class>& type);                                           \
                                                                                                   \
private:

namespace refit {

class Scene;
class World;
class AssetStore;
class Component;
class TypeInfo;
template <class T>
class TypeBuilder;

// Where strings in scene data and in runner steps are resolved: object paths ("Root/Child",
// "Root/Child#Type", "@id") and asset paths.
struct ResolveContext {
    Scene* scene = nullptr; // looked up first
    World* world = nullptr; // then every loaded scene
    AssetStore* assets = nullptr;
    // id → object, for "@id" paths, filled by the scene loader.
    const std::unordered_map<std::string, SceneObject*>* ids = nullptr;

    SceneObject* findObject(std::string_view path) const;
};

// A value that does not fit the field or parameter: "expected a number, found a string".
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void throwConversion(std::string_view expected, const Value& found);

// ---- Conversions between C++ types and values ------------------------------------------------

template <class T, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<Value> {
    static constexpr ValueKind kind = ValueKind::None;
    static Value toValue(const Value& v) { return v; }
    static Value fromValue(const Value& v, const ResolveContext*) { return v; }
};
template <>
struct ValueTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
    static Value toValue(bool b) { return b; }
    static bool fromValue(const Value& v, const ResolveContext*);
};
template <>
struct ValueTraits<int> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value toValue(int i) { return i; }
    static int fromValue(const Value& v, const ResolveContext*);
};
template <>
struct ValueTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static Value toValue(float f) { return f; }
    static float fromValue(const Value& v, const ResolveContext*);
};
template <>
struct ValueTraits<std::size_t> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value toValue(std::size_t i) { return static_cast<int>(i); }
    static std::size_t fromValue(const Value& v, const ResolveContext* c) {
        int i = ValueTraits<int>::fromValue(v, c);
        if (i < 0)
            throw ConversionError("expected a count of 0 or more");
        return static_cast<std::size_t>(i);
    }
};
template <>
struct ValueTraits<double> {
    static constexpr ValueKind kind = ValueKind::Float;
    static Value toValue(double d) { return static_cast<float>(d); }
    static double fromValue(const Value& v, const ResolveContext* c) {
        return ValueTraits<float>::fromValue(v, c);
    }
};
template <>
struct ValueTraits<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
    static Value toValue(const std::string& s) { return s; }
    static std::string fromValue(const Value& v, const ResolveContext*);
};

namespace detail {
ValueList floats(const float* data, int count);
void readFloats(const Value& v, float* out, int count, const char* expected);
} // namespace detail

template <>
struct ValueTraits<Vec2> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const Vec2& v) { return detail::floats(&v.x, 2); }
    static Vec2 fromValue(const Value& v, const ResolveContext*) {
        Vec2 r;
        detail::readFloats(v, &r.x, 2, "a list of 2 numbers");
        return r;
    }
};
template <>
struct ValueTraits<Vec3> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const Vec3& v) { return detail::floats(&v.x, 3); }
    static Vec3 fromValue(const Value& v, const ResolveContext*) {
        Vec3 r;
        detail::readFloats(v, &r.x, 3, "a list of 3 numbers");
        return r;
    }
};
template <>
struct ValueTraits<Vec4> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const Vec4& v) { return detail::floats(&v.x, 4); }
    static Vec4 fromValue(const Value& v, const ResolveContext*) {
        Vec4 r;
        detail::readFloats(v, &r.x, 4, "a list of 4 numbers");
        return r;
    }
};
template <>
struct ValueTraits<Quat> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const Quat& q);
    static Quat fromValue(const Value& v, const ResolveContext*);
};
template <>
struct ValueTraits<Rgba> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const Rgba& c);
    // [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
    static Rgba fromValue(const Value& v, const ResolveContext*);
};

namespace detail {
// "unknown enumeration value "X" (A, B, C)", for a name or (name null) a number.
[[noreturn]] void throwUnknownEnumeration(const std::vector<std::string>& names,
                                          const std::string* name, int number);
} // namespace detail

// Enumerations travel as ints; scene data may also name a value when the enumeration's names
// were given (TypeBuilder::enumeration in a bind, or TypeRegistry::enumeration).
template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value toValue(E e) { return static_cast<int>(e); }
    static E fromValue(const Value& v, const ResolveContext* c);
};

namespace detail {
Ref<SceneObject> objectFromValue(const Value& v, const ResolveContext* c);
// A component of the given type (or derived) from a component value, an object value (its first
// such component) or a path string with an optional "#Type" suffix.
Ref<Component> componentFromValue(const Value& v, const std::type_info& type,
                                  const ResolveContext* c);
std::shared_ptr<Asset> assetFromValue(const Value& v, const std::type_info& type,
                                      const ResolveContext* c);
} // namespace detail

template <>
struct ValueTraits<Ref<SceneObject>> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Value toValue(const Ref<SceneObject>& r) { return r ? Value(r) : Value(); }
    static Ref<SceneObject> fromValue(const Value& v, const ResolveContext* c) {
        return detail::objectFromValue(v, c);
    }
};
template <class T>
struct ValueTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr ValueKind kind = ValueKind::Component;
    static Value toValue(const Ref<T>& r) { return r ? Value(Ref<Component>(r)) : Value(); }
    static Ref<T> fromValue(const Value& v, const ResolveContext* c) {
        return detail::componentFromValue(v, typeid(T), c).template as<T>();
    }
};
template <>
struct ValueTraits<SceneObject*> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Value toValue(SceneObject* o);
    static SceneObject* fromValue(const Value& v, const ResolveContext* c);
};
template <class T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static constexpr ValueKind kind = ValueKind::Asset;
    static Value toValue(const std::shared_ptr<T>& a) {
        return a ? Value(std::static_pointer_cast<Asset>(a)) : Value();
    }
    static std::shared_ptr<T> fromValue(const Value& v, const ResolveContext* c) {
        return std::dynamic_pointer_cast<T>(detail::assetFromValue(v, typeid(T), c));
    }
};
template <class T>
struct ValueTraits<std::vector<T>> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value toValue(const std::vector<T>& list) {
        ValueList out;
        out.reserve(list.size());
        for (auto& item : list)
            out.push_back(ValueTraits<T>::toValue(item));
        return out;
    }
    static std::vector<T> fromValue(const Value& v, const ResolveContext* c);
};

namespace detail {
// Prefixes a conversion error with the list position it happened at.
[[noreturn]] void rethrowAtIndex(std::size_t index, const ConversionError& e);
} // namespace detail

template <class T>
std::vector<T> ValueTraits<std::vector<T>>::fromValue(const Value& v, const ResolveContext* c) {
    if (v.isNone())
        return {};
    auto* list = v.get<ValueList>();
    if (!list)
        throwConversion("a list", v);
    std::vector<T> out;
    out.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        try {
            out.push_back(ValueTraits<T>::fromValue((*list)[i], c));
        } catch (const ConversionError& e) {
            detail::rethrowAtIndex(i, e);
        }
    }
    return out;
}

// ---- Type descriptions ------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    ValueKind kind = ValueKind::None;
    std::function<Value(const Reflected&)> get;
    // Empty for read-only properties.
    std::function<void(Reflected&, const Value&, const ResolveContext*)> set;
    // For signal fields: the signal itself.
    std::function<SignalBase*(Reflected&)> signal;
    bool isStatic = false; // one value for the whole class: get and set ignore the instance
    bool inspectOnly = false; // private state shown to inspectors and the runner, never set
};

struct OperationInfo {
    std::string name;
    std::vector<ValueKind> parameters;
    std::function<Value(Reflected&, std::span<const Value>, const ResolveContext*)> invoke;
    bool isStatic = false; // a class-wide operation: invoke ignores the instance
};

class TypeInfo {
public:
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    bool isComponent = false;
    // A component type that overrides one of the image step hooks (onImageRendered,
    // imageStepUse, onImageDrawn); the renderer passes over the others.
    bool hasImageStep = false;
    std::vector<FieldInfo> fields; // own fields, in declaration order
    std::vector<OperationInfo> operations;
    std::function<std::unique_ptr<Reflected>()> create; // empty for abstract types
    std::vector<std::type_index> requiredComponents;

    // Looks through this type and its bases; nullptr when absent.
    const FieldInfo* findField(std::string_view fieldName) const;
    // The best overload for these arguments (exact kinds first, then convertible ones);
    // nullptr when none fits.
    const OperationInfo* findOperation(std::string_view opName, std::span<const Value> args) const;
    bool hasOperation(std::string_view opName) const;
    // Base fields first, then own fields.
    std::vector<const FieldInfo*> allFields() const;
    bool isA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Registers T (and its bases that are not registered yet) with T::bind; returns its info.
    template <class T>
    const TypeInfo& add();

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    // Throws when T was not registered.
    template <class T>
    const TypeInfo& get() const {
        return get(typeid(T));
    }
    const TypeInfo& get(std::type_index type) const;

    // Names the values of E for scene data, runner steps and logs, in this order. The first
    // naming of E counts: several types may use one enumeration.
    template <class E>
    void enumeration(std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        auto& table = enums_[typeid(E)];
        if (!table.empty())
            return;
        for (auto& [n, v] : names)
            table.emplace_back(n, static_cast<int>(v));
    }
    // The name of value; its number as text when E names none for it.
    template <class E>
    std::string enumName(E value) const {
        if (const EnumTable* table = findEnum(typeid(E)))
            for (auto& [n, v] : *table)
                if (v == static_cast<int>(value))
                    return n;
        return std::to_string(static_cast<int>(value));
    }
    // The value of that name; nullopt when E names none so.
    template <class E>
    std::optional<E> enumValue(std::string_view name) const {
        if (const EnumTable* table = findEnum(typeid(E)))
            for (auto& [n, v] : *table)
                if (n == name)
                    return static_cast<E>(v);
        return std::nullopt;
    }
    // Every name of E in order; empty when E was never named.
    template <class E>
    std::vector<std::string> enumNames() const {
        std::vector<std::string> out;
        if (const EnumTable* table = findEnum(typeid(E)))
            for (auto& entry : *table)
                out.push_back(entry.first);
        return out;
    }

    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    using EnumTable = std::vector<std::pair<std::string, int>>;
    const EnumTable* findEnum(std::type_index type) const;
    TypeInfo& insert(std::string name, std::type_index type);
    std::unordered_map<std::type_index, EnumTable> enums_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

    // Names the values of an enumeration that T's fields or operations take (the first naming
    // of E in the program counts).
    template <class E>
    TypeBuilder& enumeration(std::initializer_list<std::pair<const char*, E>> names) {
        registry_.enumeration<E>(names);
        return *this;
    }

    // A public field read and written directly; a Signal member becomes a signal field.
    template <class M>
    TypeBuilder& field(const char* name, M T::*member) {
        FieldInfo f;
        f.name = name;
        if constexpr (std::is_base_of_v<SignalBase, M>) {
            f.kind = ValueKind::List;
            f.get = [member](const Reflected& o) {
                return (static_cast<const T&>(o).*member).authoredValue();
            };
            f.set = [member](Reflected& o, const Value& v, const ResolveContext* c) {
                (static_cast<T&>(o).*member).setAuthored(v, c);
            };
            f.signal = [member](Reflected& o) -> SignalBase* {
                return &(static_cast<T&>(o).*member);
            };
        } else {
            f.kind = ValueTraits<M>::kind;
            f.get = [member](const Reflected& o) {
                return ValueTraits<M>::toValue(static_cast<const T&>(o).*member);
            };
            f.set = [member](Reflected& o, const Value& v, const ResolveContext* c) {
                static_cast<T&>(o).*member = ValueTraits<M>::fromValue(v, c);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A static field: one value shared by every instance of T, read and written through any.
    template <class M>
    requires(!std::is_function_v<M>) TypeBuilder& field(const char* name, M* member) {
        FieldInfo f;
        f.name = name;
        f.kind = ValueTraits<M>::kind;
        f.get = [member](const Reflected&) { return ValueTraits<M>::toValue(*member); };
        f.set = [member](Reflected&, const Value& v, const ResolveContext* c) {
            *member = ValueTraits<M>::fromValue(v, c);
        };
        f.isStatic = true;
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field read and written through accessors, so that scene data goes through the setter's
    // checks too.
    template <class G, class A>
    TypeBuilder& field(const char* name, G (T::*getter)() const, void (T::*setter)(A)) {
        using V = std::decay_t<G>;
        FieldInfo f;
        f.name = name;
        f.kind = ValueTraits<V>::kind;
        f.get = [getter](const Reflected& o) {
            return ValueTraits<V>::toValue((static_cast<const T&>(o).*getter)());
        };
        f.set = [setter](Reflected& o, const Value& v, const ResolveContext* c) {
            (static_cast<T&>(o).*setter)(ValueTraits<std::decay_t<A>>::fromValue(v, c));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only value (dumps and the runner read it; scene data cannot set it).
    template <class G>
    TypeBuilder& property(const char* name, G (T::*getter)() const) {
        using V = std::decay_t<G>;
        FieldInfo f;
        f.name = name;
        f.kind = ValueTraits<V>::kind;
        f.get = [getter](const Reflected& o) {
            return ValueTraits<V>::toValue((static_cast<const T&>(o).*getter)());
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only field read directly.
    template <class M>
    requires(!std::is_function_v<M>) TypeBuilder& property(const char* name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = ValueTraits<M>::kind;
        f.get = [member](const Reflected& o) {
            return ValueTraits<M>::toValue(static_cast<const T&>(o).*member);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Private state an inspector may read (dumps show it; scene data and schemas do not):
    // t.inspect("lastSplit", &Spliter::lastSplit) from the class's own bind.
    template <class M>
    requires(!std::is_function_v<M>) TypeBuilder& inspect(const char* name, M T::*member) {
        property(name, member);
        info_.fields.back().inspectOnly = true;
        return *this;
    }

    // A class-wide operation, called without an instance (the runner's "type:Name").
    template <class R, class... A>
    TypeBuilder& op(const char* name, R (*fn)(A...)) {
        addOp<R, A...>(name, [fn](T&, auto&&... args) -> decltype(auto) {
            return fn(std::forward<decltype(args)>(args)...);
        });
        info_.operations.back().isStatic = true;
        return *this;
    }

    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...)) {
        return addOp<R, A...>(name, [fn](T& o, auto&&... args) -> decltype(auto) {
            return (o.*fn)(std::forward<decltype(args)>(args)...);
        });
    }
    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...) const) {
        return addOp<R, A...>(name, [fn](T& o, auto&&... args) -> decltype(auto) {
            return (o.*fn)(std::forward<decltype(args)>(args)...);
        });
    }

    // Adding T to an object adds a C first when the object has none.
    template <class C>
    TypeBuilder& requiresComponent() {
        info_.requiredComponents.emplace_back(typeid(C));
        return *this;
    }

private:
    template <class R, class... A, class F>
    TypeBuilder& addOp(const char* name, F call) {
        OperationInfo op;
        op.name = name;
        op.parameters = {ValueTraits<std::decay_t<A>>::kind...};
        op.invoke = [call](Reflected& o, std::span<const Value> args,
                           const ResolveContext* c) -> Value {
            if (args.size() != sizeof...(A))
                throw ConversionError("expected " + std::to_string(sizeof...(A)) +
                                      " arguments, got " + std::to_string(args.size()));
            return invokeWith<R, A...>(call, static_cast<T&>(o), args, c,
                                       std::index_sequence_for<A...>{});
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    template <class R, class... A, class F, std::size_t... I>
    static Value invokeWith(F& call, T& o, std::span<const Value> args, const ResolveContext* c,
                            std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            call(o, ValueTraits<std::decay_t<A>>::fromValue(args[I], c)...);
            return {};
        } else {
            return ValueTraits<std::decay_t<R>>::toValue(
                call(o, ValueTraits<std::decay_t<A>>::fromValue(args[I], c)...));
        }
    }

    TypeRegistry& registry_;
    TypeInfo& info_;
};

template <class T>
const TypeInfo& TypeRegistry::add() {
    if (auto* existing = find(typeid(T)))
        return *existing;
    const TypeInfo* base = nullptr;
    if constexpr (!std::is_void_v<typename T::ReflectedBase>)
        base = &add<typename T::ReflectedBase>();
    TypeInfo& info = insert(T::TypeName, typeid(T));
    info.base = base;
    info.isComponent = std::is_base_of_v<Component, T>;
    if constexpr (std::is_base_of_v<Component, T>) {
        // A hook T does not override is still Component's own (T::Component: the base itself).
        if constexpr (requires {
                          &T::onImageRendered;
                          &T::imageStepUse;
                          &T::onImageDrawn;
                      })
            info.hasImageStep =
                !std::is_same_v<decltype(&T::onImageRendered),
                                decltype(&T::Component::onImageRendered)> ||
                !std::is_same_v<decltype(&T::imageStepUse),
                                decltype(&T::Component::imageStepUse)> ||
                !std::is_same_v<decltype(&T::onImageDrawn), decltype(&T::Component::onImageDrawn)>;
        else
            info.hasImageStep = true; // hooks out of reach: run it to find out
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::make_unique<T>(); };
    TypeBuilder<T> builder(*this, info);
    T::bind(builder);
    return info;
}

template <class E>
E ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>>::fromValue(const Value& v,
                                                                 const ResolveContext* c) {
    const TypeRegistry& registry = TypeRegistry::instance();
    if (auto* s = v.get<std::string>()) {
        if (auto value = registry.enumValue<E>(*s))
            return *value;
        detail::throwUnknownEnumeration(registry.enumNames<E>(), s, 0);
    }
    int i = ValueTraits<int>::fromValue(v, c);
    // With its names given, a number must name a member too.
    std::vector<std::string> names = registry.enumNames<E>();
    if (!names.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
            return static_cast<int>(*registry.enumValue<E>(n)) == i;
        }))
        detail::throwUnknownEnumeration(names, nullptr, i);
    return static_cast<E>(i);
}

} // namespace refit
