/*
 * Converts between dynamic Values and typed C++ values, and looks up types, fields and operations
 * at run time. The conversions throw a ConversionError when a value does not fit; those for
 * objects, components and assets accept text too, which they resolve through a ResolveContext.
 * TypeInfo answers its queries by walking the base chain from the most derived type, so a derived
 * member is met before a base one. TypeRegistry owns the TypeInfos, and the lookups hand out plain
 * pointers to them.
 */
#include "platform/scene/Reflection.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/Component.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

#include <cmath>

namespace refit {

void throwConversion(std::string_view expected, const Value& found) {
    throw ConversionError(fmt::format("expected {}, found {}", expected, describe(found)));
}

bool ValueTraits<bool>::fromValue(const Value& v, const ResolveContext*) {
    if (auto* b = v.get<bool>())
        return *b;
    throwConversion("a bool", v);
}

int ValueTraits<int>::fromValue(const Value& v, const ResolveContext*) {
    if (auto* i = v.get<int>())
        return *i;
    if (auto* f = v.get<float>()) {
        // Operations that take an int accept a number with a fraction by truncation toward
        // zero, as a cast would; a number outside the int range is refused, not cast.
        if (*f >= -2147483648.0f && *f < 2147483648.0f)
            return static_cast<int>(*f);
        // NaN and the infinities fail the range test as well, but fall through to the general
        // message, since naming the integer range would not explain them.
        if (std::isfinite(*f))
            throw ConversionError(
                fmt::format("expected an integer, found {} (outside the integer range)", *f));
    }
    throwConversion("an integer", v);
}

float ValueTraits<float>::fromValue(const Value& v, const ResolveContext*) {
    if (auto* f = v.get<float>()) {
        if (!std::isfinite(*f))
            throw ConversionError(fmt::format("expected a finite number, found {}", *f));
        return *f;
    }
    // Ints beyond 24 bits round to a float: 16777217 arrives as 16777216.
    if (auto* i = v.get<int>())
        return static_cast<float>(*i);
    throwConversion("a number", v);
}

std::string ValueTraits<std::string>::fromValue(const Value& v, const ResolveContext*) {
    if (auto* s = v.get<std::string>())
        return *s;
    throwConversion("a string", v);
}

Value ValueTraits<Quat>::toValue(const Quat& q) {
    // Written x, y, z, w, the order in which fromValue reads four numbers back.
    return ValueList{q.x, q.y, q.z, q.w};
}

Quat ValueTraits<Quat>::fromValue(const Value& v, const ResolveContext*) {
    auto* l = v.get<ValueList>();
    // The list's length picks the meaning: three numbers are Euler degrees, four a quaternion.
    // Reading into &e.x fills x, y and z in one go.
    if (l && l->size() == 3) {
        Vec3 e;
        detail::readFloats(v, &e.x, 3, "[x, y, z] Euler degrees or [x, y, z, w]");
        return quatFromEuler(e);
    }
    float xyzw[4];
    detail::readFloats(v, xyzw, 4, "[x, y, z] Euler degrees or [x, y, z, w]");
    // The constructor takes w first, while the list holds it last.
    Quat q(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    // A quaternion of no length (or one whose length overflows) normalises to not-a-number.
    float length = glm::length(q);
    // Written as a negated comparison so that a not-a-number length is refused too. A list [0, 0,
    // 0, 2] passes with length 2 and is returned as [0, 0, 0, 1].
    if (!(length > 1e-6f) || !std::isfinite(length))
        throw ConversionError(
            fmt::format("expected a rotation, found a quaternion of length {}", length));
    return q / length;
}

Value ValueTraits<Rgba>::toValue(const Rgba& c) {
    return ValueList{c.r, c.g, c.b, c.a};
}

Rgba ValueTraits<Rgba>::fromValue(const Value& v, const ResolveContext*) {
    if (auto* s = v.get<std::string>()) {
        // Reads two hex digits as 0 to 1. It must not run before the check below has passed,
        // because stoi throws its own exceptions on text that is not a number.
        auto hex = [&](std::size_t at) {
            return static_cast<float>(std::stoi(s->substr(at, 2), nullptr, 16)) / 255.0f;
        };
        // The size is tested first, so that reading the first character is valid, and the digit
        // search starts after the '#'.
        bool ok = (s->size() == 7 || s->size() == 9) && (*s)[0] == '#' &&
                  s->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok)
            throw ConversionError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " +
                                  quotedExcerpt(*s));
        // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because the text
        // has seven characters.
        return {hex(1), hex(3), hex(5), s->size() == 9 ? hex(7) : 1.0f};
    }
    auto* l = v.get<ValueList>();
    // Three numbers make an opaque colour. Numbers in a list are not clamped, so a channel may
    // exceed 1.
    if (l && l->size() == 3) {
        float rgb[3];
        detail::readFloats(v, rgb, 3, "a colour [r, g, b, a]");
        return {rgb[0], rgb[1], rgb[2], 1};
    }
    float rgba[4];
    detail::readFloats(v, rgba, 4, "a colour [r, g, b, a]");
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

Value ValueTraits<SceneObject*>::toValue(SceneObject* o) {
    return o ? Value(Ref<SceneObject>(o)) : Value();
}

SceneObject* ValueTraits<SceneObject*>::fromValue(const Value& v, const ResolveContext* c) {
    // The raw pointer does not follow the object's lifetime as the Ref does; it is null for a none
    // value or a destroyed target.
    return detail::objectFromValue(v, c).get();
}

namespace detail {

ValueList floats(const float* data, int count) {
    ValueList out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(data[i]);
    return out;
}

// Fills out from a list of exactly count finite numbers. Items are written as they are checked, so
// a failure at [1] leaves out[0] already changed; callers should read into something they can
// discard.
void readFloats(const Value& v, float* out, int count, const char* expected) {
    auto* l = v.get<ValueList>();
    if (!l || static_cast<int>(l->size()) != count)
        throwConversion(expected, v);
    for (int i = 0; i < count; ++i) {
        const Value& item = (*l)[static_cast<std::size_t>(i)];
        if (!item.isNumber())
            throw ConversionError(
                fmt::format("expected {}, found {} at [{}]", expected, describe(item), i));
        out[i] = item.asFloat();
        if (!std::isfinite(out[i]))
            throw ConversionError(
                fmt::format("expected {}, found {} at [{}]", expected, out[i], i));
    }
}

// A null name means that the value came as a number, which the message then shows. The member list
// is cut at 200 bytes to keep the message short.
void throwUnknownEnumeration(const std::vector<std::string>& names, const std::string* name,
                             int number) {
    std::string members;
    for (const std::string& n : names)
        members += (members.empty() ? "" : ", ") + n;
    if (members.size() > 200)
        members = members.substr(0, 200) + "...";
    throw ConversionError(fmt::format("unknown enumeration value {} ({})",
                                      name ? quotedExcerpt(*name) : std::to_string(number),
                                      members));
}

// The index goes in front of the earlier message, so nested calls build a path: a failure at item
// 0 inside item 2 reads "[2]: [0]: ...".
void rethrowAtIndex(std::size_t index, const ConversionError& e) {
    throw ConversionError(fmt::format("[{}]: {}", index, e.what()));
}

// A none value gives an empty reference, while text that finds no object is an error, so a
// misspelt path does not pass for a deliberately empty field.
Ref<SceneObject> objectFromValue(const Value& v, const ResolveContext* c) {
    if (v.isNone())
        return {};
    if (auto* o = v.get<Ref<SceneObject>>())
        return *o;
    // A component stands for the object it sits on. The test comes first because dereferencing a
    // reference to a destroyed component throws.
    if (auto* comp = v.get<Ref<Component>>())
        return *comp ? Ref<SceneObject>(&(*comp)->sceneObject()) : Ref<SceneObject>();
    if (auto* s = v.get<std::string>()) {
        if (!c)
            throw ConversionError("cannot resolve \"" + *s + "\" here");
        std::string path = *s;
        // componentFromValue hands over its whole text, so the type suffix is dropped here:
        // "Door/Handle#Slider" looks for "Door/Handle".
        if (auto hash = path.find('#'); hash != std::string::npos)
            path = path.substr(0, hash);
        SceneObject* o = c->findObject(path);
        if (!o)
            throw ConversionError("reference to nothing: no object \"" + path + "\"");
        return Ref<SceneObject>(o);
    }
    throwConversion("a path to a scene object", v);
}

// Takes a component reference, an object reference or a path, and checks the result against the
// requested type. For an object or a path, the component is looked up on the object found.
Ref<Component> componentFromValue(const Value& v, const std::type_info& type,
                                  const ResolveContext* c) {
    if (v.isNone())
        return {};
    auto& registry = TypeRegistry::instance();
    // Null when the type is not registered; the type checks below are then skipped, and a path has
    // to name its component type itself.
    const TypeInfo* wanted = registry.find(std::type_index(type));
    if (auto* comp = v.get<Ref<Component>>()) {
        // A reference that is empty or whose target is destroyed is returned as it stands, since
        // there is no object left to check.
        Component* p = comp->get();
        if (p && wanted && !(p->typeInfo() && p->typeInfo()->isA(*wanted)))
            throw ConversionError("expected a " + wanted->name + ", found a " + p->typeName());
        return *comp;
    }
    std::string typeName;
    Ref<SceneObject> object;
    if (auto* s = v.get<std::string>()) {
        // "Door#Slider" gives the type "Slider" here, and objectFromValue finds "Door" from the
        // same text. "Door#" leaves the type empty and behaves like "Door".
        if (auto hash = s->find('#'); hash != std::string::npos)
            typeName = s->substr(hash + 1);
        object = objectFromValue(v, c);
    } else if (auto* o = v.get<Ref<SceneObject>>()) {
        object = *o;
    } else {
        throwConversion("a path to a component (\"Object/Path\" or \"Object/Path#Type\")", v);
    }
    // Reached with an empty object for an empty or destroyed object reference; a path to nothing
    // has already thrown.
    if (!object)
        return {};
    // Without a suffix the requested type itself is looked for. A suffix may narrow it to a
    // derived type, but not replace it with an unrelated one.
    const TypeInfo* lookFor = wanted;
    if (!typeName.empty()) {
        lookFor = registry.find(typeName);
        if (!lookFor)
            throw ConversionError("unknown component type \"" + typeName + "\"");
        if (wanted && !lookFor->isA(*wanted))
            throw ConversionError("expected a " + wanted->name + ", found a " + typeName);
    }
    if (!lookFor)
        throw ConversionError("component type not registered");
    Component* found = object->getComponent(*lookFor);
    if (!found)
        throw ConversionError("reference to nothing: \"" + objectPath(*object) + "\" has no " +
                              lookFor->name);
    return Ref<Component>(found);
}

// The type matters just for text, where it tells the store what to load. An asset already held by
// the value is returned as it is.
std::shared_ptr<Asset> assetFromValue(const Value& v, const std::type_info& type,
                                      const ResolveContext* c) {
    if (v.isNone())
        return nullptr;
    if (auto* a = v.get<std::shared_ptr<Asset>>())
        return *a;
    if (auto* s = v.get<std::string>()) {
        if (!c || !c->assets)
            throw ConversionError("cannot load the asset \"" + *s + "\" here");
        return c->assets->load(*s, std::type_index(type));
    }
    throwConversion("an asset path", v);
}

} // namespace detail

// A path starting with '@' begins with an id: "@door/Handle/Knob" looks up "door" in ids and then
// finds "Handle/Knob" below that object, while "@door" is the object itself. An unknown id gives
// null and is not retried as a name.
SceneObject* ResolveContext::findObject(std::string_view path) const {
    if (!path.empty() && path[0] == '@') {
        if (!ids)
            return nullptr;
        auto slash = path.find('/');
        auto it = ids->find(std::string(
            path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1)));
        if (it == ids->end())
            return nullptr;
        return slash == std::string_view::npos ? it->second
                                               : it->second->find(path.substr(slash + 1));
    }
    // The context's own scene goes first, so its object wins over one with the same path elsewhere
    // in the world.
    if (scene)
        if (SceneObject* o = scene->find(path))
            return o;
    if (world)
        return world->findObject(path);
    return nullptr;
}

// ---- TypeInfo and TypeRegistry -------------------------------------------------------------

const FieldInfo* TypeInfo::findField(std::string_view fieldName) const {
    // Derived types are searched first, so a field declared again under the same name hides the
    // base's.
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == fieldName)
                return &f;
    return nullptr;
}

// Looks at the name alone. It can be true where findOperation returns null because the arguments
// do not fit.
bool TypeInfo::hasOperation(std::string_view opName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& op : t->operations)
            if (op.name == opName)
                return true;
    return false;
}

namespace {
// 2: the value is of the parameter's kind; 1: it converts; 0: it does not fit.
int fit(ValueKind param, const Value& arg) {
    ValueKind k = arg.kind();
    // A parameter of kind None takes any argument at full score.
    if (param == ValueKind::None || param == k)
        return 2;
    // These pairs follow what the conversions above accept. Only kinds are compared, so a text
    // counts as fitting an object even if its path later resolves to nothing and the conversion
    // throws.
    switch (param) {
    case ValueKind::Float:
        return k == ValueKind::Int ? 1 : 0;
    case ValueKind::Int:
        return k == ValueKind::Float ? 1 : 0;
    case ValueKind::Object:
        return (k == ValueKind::String || k == ValueKind::Component || k == ValueKind::None) ? 1
                                                                                             : 0;
    case ValueKind::Component:
        return (k == ValueKind::String || k == ValueKind::Object || k == ValueKind::None) ? 1 : 0;
    case ValueKind::Asset:
        return (k == ValueKind::String || k == ValueKind::None) ? 1 : 0;
    case ValueKind::List:
        return k == ValueKind::String ? 1 : 0; // colours as "#rrggbb"
    default:
        return 0;
    }
}
} // namespace

// Picks the overload whose parameters fit best, by the sum of fit() over the arguments. Given one
// float, a Float parameter scores 2 and an Int parameter 1, so the Float overload is chosen.
const OperationInfo* TypeInfo::findOperation(std::string_view opName,
                                             std::span<const Value> args) const {
    const OperationInfo* best = nullptr;
    // Below zero, so that an operation without parameters, which scores 0, can still be chosen.
    int bestScore = -1;
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& op : t->operations) {
            if (op.name != opName || op.parameters.size() != args.size())
                continue;
            int score = 0;
            bool ok = true;
            for (std::size_t i = 0; i < args.size() && ok; ++i) {
                int f = fit(op.parameters[i], args[i]);
                // One argument that does not fit rules the overload out, however well the others
                // score.
                ok = f > 0;
                score += f;
            }
            // Strictly greater, so a tie keeps the one found first: the derived type's before the
            // base's, then the earlier declared.
            if (ok && score > bestScore) {
                best = &op;
                bestScore = score;
            }
        }
    }
    return best;
}

// Lists base fields before derived ones, each type's in declaration order. The chain is collected
// from the derived end and then walked backwards. A name declared at two levels appears twice,
// unlike in findField.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base)
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields)
            out.push_back(&f);
    return out;
}

// Compares addresses, not names, so it relies on both sides using the registry's own TypeInfo. A
// type counts as being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other)
            return true;
    return false;
}

TypeRegistry& TypeRegistry::instance() {
    // Built on the first call, so code that registers types during static initialisation can use
    // it whatever the order of the source files.
    static TypeRegistry registry;
    return registry;
}

const TypeRegistry::EnumTable* TypeRegistry::findEnum(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

// Creates the entry and returns it for the caller to fill in.
TypeInfo& TypeRegistry::insert(std::string name, std::type_index type) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = type;
    // Taken before the move, after which info is empty. The TypeInfo lives on the heap, so this
    // reference and the maps' pointers stay valid while types_ grows.
    TypeInfo& ref = *info;
    types_.push_back(std::move(info));
    // Inserting a name or type again redirects its lookup to the new entry; the old one stays
    // owned by types_, so pointers to it remain valid.
    byName_[ref.name] = &ref;
    byType_[type] = &ref;
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// For callers that cannot go on without the type: where find() returns null, this throws an
// InvalidOperation error.
const TypeInfo& TypeRegistry::get(std::type_index type) const {
    const TypeInfo* t = find(type);
    if (!t)
        throw EngineError(ErrorKind::InvalidOperation,
                          std::string("TypeRegistry::get(): type not registered: ") + type.name());
    return *t;
}

} // namespace refit
