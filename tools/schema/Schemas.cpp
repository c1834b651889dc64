/*
 * Builds six JSON Schemas as ordered JSON values. For scenes and records, typesWhere picks types
 * from the registry, properties reads each type's fields and the defaults of a probe instance, and
 * byType turns the result into definitions plus if/then rules keyed on "type"; sceneSchema and
 * recordSchema then place those under "$defs", where the "$ref" strings expect them. The other
 * four schemas are literals that do not touch the registry. makeSchemas runs all the builders, so
 * the types must be registered before it is called.
 */
#include "schema/Schemas.h"

#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SettingsAsset.h"
#include "platform/scene/Value.h"

#include <memory>

namespace refit::schema {

using ojson = nlohmann::ordered_json;

namespace {

const char* const Draft = "https://json-schema.org/draft/2020-12/schema";

ojson header(const std::string& name, const std::string& title) {
    return ojson{{"$schema", Draft}, {"$id", "refit:" + name}, {"title", title}};
}

ojson reference() {
    // An object path ("Canvas/Panel", "@id/Child"), a component ("Path#Type") or an asset path.
    return ojson{{"type", ojson::array({"string", "null"})}};
}

// A length of 0 leaves the list open; any other length is both minimum and maximum, so
// numberList(3) takes exactly three numbers.
ojson numberList(std::size_t length) {
    ojson s{{"type", "array"}, {"items", {{"type", "number"}}}};
    if (length > 0) {
        s["minItems"] = length;
        s["maxItems"] = length;
    }
    return s;
}

// "arg" has an empty schema, which accepts any value, and is optional; "target" and "op" must both
// be there.
ojson listenerList() {
    return ojson{{"type", "array"},
                 {"items",
                  {{"type", "object"},
                   {"required", ojson::array({"target", "op"})},
                   {"properties",
                    {{"target", {{"type", "string"}}},
                     {"op", {{"type", "string"}}},
                     {"arg", ojson::object()}}},
                   {"additionalProperties", false}}}};
}

// The schema of one field, from its kind and, for lists, from the value a new instance holds.
ojson fieldSchema(const FieldInfo& f, const Value* value) {
    // Signals are tested before the kind, so whatever kind such a field reports, it is written as
    // a list of listeners.
    if (f.signal)
        return listenerList();
    switch (f.kind) {
    case ValueKind::Bool:
        return {{"type", "boolean"}};
    case ValueKind::Int:
        // Whole numbers; enumerations also take their names.
        return {{"type", ojson::array({"integer", "string"})}};
    case ValueKind::Float:
        return {{"type", "number"}};
    case ValueKind::String:
        return {{"type", "string"}};
    case ValueKind::Object:
    case ValueKind::Component:
    case ValueKind::Asset:
        return reference();
    case ValueKind::Map:
        return {{"type", "object"}};
    case ValueKind::List: {
        // Without a value, or with an empty list, nothing is known about the items and the plain
        // array below is used. The empty test matters because all_of is true for an empty range,
        // which would otherwise limit such a list to numbers.
        const ValueList* list = value ? value->get<ValueList>() : nullptr;
        bool numbers =
            list && !list->empty() &&
            std::all_of(list->begin(), list->end(), [](const Value& v) { return v.isNumber(); });
        if (numbers && list->size() == 4) {
            // Colours ([r, g, b], [r, g, b, a] or "#rrggbb"), quaternions, 4-vectors.
            ojson s = numberList(4);
            // Only the minimum drops; the maximum stays 4, so both [1, 0, 0] and [1, 0, 0, 1] pass
            // while two or five numbers do not.
            s["minItems"] = 3;
            return {{"anyOf", ojson::array({s, {{"type", "string"}, {"pattern", "^#"}}})}};
        }
        // The length of the default becomes the required length: a field that starts with three
        // numbers takes three.
        if (numbers)
            return numberList(list->size());
        // A list of references, names or values: each item as the list holds it.
        return {{"type", "array"}};
    }
    case ValueKind::None:
        break;
    }
    return ojson::object();
}

// Properties of every settable field of the type and its bases, defaults from a new instance.
ojson properties(const TypeInfo& type) {
    // Creating the probe may throw or be impossible for the type. The probe then stays null and
    // the fields are still listed, but without defaults and with every unsignalled list field as a
    // plain array.
    ojson props = ojson::object();
    std::unique_ptr<Reflected> probe;
    try {
        if (type.create)
            probe = type.create();
    } catch (...) {
    }
    for (const FieldInfo* f : type.allFields()) {
        // A field that can't be set is left out, and since byType closes its definitions, a file
        // naming it is refused. Signals are kept even without a setter.
        if (!f->set && !f->signal)
            continue;
        Value value;
        bool haveValue = false;
        if (probe && f->get) {
            // A getter that throws costs only this field its default; the loop goes on with the
            // others.
            try {
                value = f->get(*probe);
                haveValue = true;
            } catch (...) {
            }
        }
        ojson s = fieldSchema(*f, haveValue ? &value : nullptr);
        if (haveValue && !f->signal)
            try {
                // The detour through text turns the value into ordered_json. If the conversion or
                // the parse throws, the field keeps its schema and just lacks "default".
                s["default"] = ojson::parse(valueToJson(value).dump());
            } catch (...) {
            }
        props[f->name] = std::move(s);
    }
    return props;
}

// Types that can't be created are skipped. Sorting by name makes the output independent of the
// order of registration. The filter is a plain function pointer, so the lambdas passed in can't
// capture anything.
std::vector<const TypeInfo*> typesWhere(bool (*keep)(const TypeInfo&)) {
    std::vector<const TypeInfo*> found;
    for (const auto& t : TypeRegistry::instance().types())
        if (t->create && keep(*t))
            found.push_back(t.get());
    std::sort(found.begin(), found.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return found;
}

// A schema object {"const": value}.
ojson constant(const std::string& value) {
    ojson c = ojson::object();
    c["const"] = value;
    return c;
}

// What byType hands back, in the order of the types given. The choices refer to "#/$defs/<name>",
// so a caller must store defs under "$defs" at the root of its schema.
struct TypeChoice {
    ojson defs = ojson::object();   // one definition per type, by name
    ojson names = ojson::array();   // the type names
    ojson choices = ojson::array(); // if "type" is X then X's definition
};

// One definition per type, chosen by its "type" key; unknown keys are refused as the loader does.
TypeChoice byType(const std::vector<const TypeInfo*>& types, const ojson& extra) {
    TypeChoice out;
    for (const TypeInfo* t : types) {
        ojson props = ojson::object();
        props["type"] = constant(t->name);
        // The extra keys go in before the type's own fields, so a field of the same name replaces
        // the extra one.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            props[it.key()] = it.value();
        ojson own = properties(*t);
        for (auto it = own.begin(); it != own.end(); ++it)
            props[it.key()] = it.value();
        ojson def = ojson::object();
        def["type"] = "object";
        def["properties"] = std::move(props);
        def["required"] = ojson::array({"type"});
        // This refuses keys missing from the "properties" beside it and does not look at those of
        // an enclosing schema. That is why "type" and the extra keys are repeated in each
        // definition.
        def["additionalProperties"] = false;
        out.defs[t->name] = std::move(def);
        out.names.push_back(t->name);
        // A "properties" test also holds when the key is absent, so an entry without "type" would
        // match every choice. The callers therefore require "type" next to the "allOf".
        ojson when = ojson::object();
        when["properties"] = ojson::object();
        when["properties"]["type"] = constant(t->name);
        ojson choice = ojson::object();
        choice["if"] = std::move(when);
        choice["then"] = ojson::object();
        choice["then"]["$ref"] = "#/$defs/" + t->name;
        out.choices.push_back(std::move(choice));
    }
    return out;
}

ojson sceneSchema() {
    // "enabled" is accepted on each component in addition to its reflected fields.
    ojson extra = ojson::object();
    extra["enabled"] = ojson::object();
    extra["enabled"]["type"] = "boolean";
    TypeChoice components =
        byType(typesWhere([](const TypeInfo& t) { return t.isComponent; }), extra);
    ojson s = header("scene.schema.json", "refit scene");
    ojson defs = components.defs;
    ojson component = ojson::object();
    component["type"] = "object";
    component["required"] = ojson::array({"type"});
    component["properties"] = ojson::object();
    component["properties"]["type"] = ojson::object();
    // The list of names is what refuses an unknown type: with "allOf" alone, a name that matches
    // no "if" would pass unchecked.
    component["properties"]["type"]["enum"] = components.names;
    component["allOf"] = components.choices;
    // "component" and "object" share "$defs" with the type names, so a component type registered
    // under either name would have its definition overwritten here.
    defs["component"] = std::move(component);
    ojson vector3 = numberList(3);
    // "children" refers back to this same definition, so objects nest to any depth under the same
    // rules. Only "name" is required.
    defs["object"] = {
        {"type", "object"},
        {"required", ojson::array({"name"})},
        {"properties",
         {{"name", {{"type", "string"}}},
          {"id", {{"type", "string"}}},
          {"active", {{"type", "boolean"}}},
          {"layer", {{"type", ojson::array({"integer", "string"})}}},
          {"position", vector3},
          {"rotation",
           {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}},
          {"scale", vector3},
          {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
          {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
        {"additionalProperties", false}};
    s["type"] = "object";
    s["properties"] = {{"$schema", {{"type", "string"}}},
                       {"name", {{"type", "string"}}},
                       {"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}};
    s["additionalProperties"] = false;
    s["$defs"] = defs;
    return s;
}

ojson recordSchema() {
    const TypeInfo& base = TypeRegistry::instance().get<SettingsAsset>();
    // The filter below can't capture, but it can read a static local; hence the pointer. The
    // filter also drops the base type itself, leaving only the types derived from it.
    static const TypeInfo* settings = &base;
    ojson extra = ojson::object();
    extra["$schema"] = ojson::object();
    extra["$schema"]["type"] = "string";
    TypeChoice records = byType(
        typesWhere([](const TypeInfo& t) { return t.isA(*settings) && &t != settings; }), extra);
    ojson s = header("record.schema.json", "refit settings record");
    s["type"] = "object";
    s["required"] = ojson::array({"type"});
    s["properties"] = ojson::object();
    s["properties"]["type"] = ojson::object();
    s["properties"]["type"]["enum"] = records.names;
    s["allOf"] = records.choices;
    s["$defs"] = records.defs;
    return s;
}

ojson projectSchema() {
    ojson s = header("project.schema.json", "refit project");
    s["type"] = "object";
    s["required"] = ojson::array({"scenes"});
    // At least one scene is required. The pattern limits layer keys to 0 to 31 without leading
    // zeros: "7" and "31" pass, "07" and "32" do not.
    s["properties"] = {
        {"$schema", {{"type", "string"}}},
        {"name", {{"type", "string"}}},
        {"scenes", {{"type", "array"}, {"items", {{"type", "string"}}}, {"minItems", 1}}},
        {"layers",
         {{"type", "object"},
          {"propertyNames", {{"pattern", "^([0-9]|[12][0-9]|3[01])$"}}},
          {"additionalProperties", {{"type", "string"}}}}},
        {"settings", {{"type", "object"}}}};
    s["additionalProperties"] = false;
    return s;
}

ojson materialSchema() {
    ojson s = header("material.schema.json", "refit material");
    // Here and in lists the keys are free names and only the values are checked. "colors" and
    // "textures" are checked no further than being objects.
    ojson numbers = {{"type", "object"}, {"additionalProperties", {{"type", "number"}}}};
    ojson lists = {{"type", "object"},
                   {"additionalProperties", {{"type", "array"}, {"items", {{"type", "number"}}}}}};
    s["type"] = "object";
    s["required"] = ojson::array({"shader"});
    s["properties"] = {{"$schema", {{"type", "string"}}},
                       {"shader", {{"type", "string"}}},
                       {"name", {{"type", "string"}}},
                       {"renderQueue", {{"type", "integer"}}},
                       {"colors", {{"type", "object"}}},
                       {"floats", numbers},
                       {"vectors", lists},
                       {"textures", {{"type", "object"}}},
                       {"textureOffsets", lists},
                       {"textureScales", lists}};
    s["additionalProperties"] = false;
    return s;
}

ojson animatorSchema() {
    ojson s = header("animator-controller.schema.json", "refit animator controller");
    ojson parameter = {{"type", "object"},
                       {"required", ojson::array({"name", "type"})},
                       {"properties",
                        {{"name", {{"type", "string"}}},
                         {"type", {{"enum", ojson::array({"bool", "trigger", "float"})}}},
                         {"default", ojson::object()}}},
                       {"additionalProperties", false}};
    // States and transitions need only be objects; their contents are not described here, so
    // mistakes inside them go unreported.
    ojson layer = {{"type", "object"},
                   {"properties",
                    {{"name", {{"type", "string"}}},
                     {"defaultState", {{"type", "string"}}},
                     {"states", {{"type", "array"}, {"items", {{"type", "object"}}}}},
                     {"transitions", {{"type", "array"}, {"items", {{"type", "object"}}}}}}},
                   {"additionalProperties", false}};
    s["type"] = "object";
    s["properties"] = {{"$schema", {{"type", "string"}}},
                       {"parameters", {{"type", "array"}, {"items", parameter}}},
                       {"layers", {{"type", "array"}, {"items", layer}}}};
    s["additionalProperties"] = false;
    return s;
}

// Where a pointer step acts: pixels [x, y], or fractions of the screen or of the main camera's
// view; a point also by a UI element's path. Offsets take fractions from -1 of the frame's size.
ojson pointerSchema(bool offset) {
    auto pair = [](double lo, double hi) {
        return ojson{{"type", "array"},
                     {"items", {{"type", "number"}, {"minimum", lo}, {"maximum", hi}}},
                     {"minItems", 2},
                     {"maxItems", 2}};
    };
    // The lower bound for fractions only: a point lies within 0 to 1, an offset may go backwards
    // to -1. Pixels use the wide range in both cases.
    double lo = offset ? -1 : 0;
    auto relative = [&](const char* frame) {
        return ojson{{"type", "object"},
                     {"required", ojson::array({frame})},
                     {"properties", {{frame, pair(lo, 1)}}},
                     {"additionalProperties", false}};
    };
    // "oneOf" demands exactly one match. The forms can't overlap: one is an array, one a string,
    // and the two objects each require their own key and refuse others, so {"screen": [0.5, 0.5]}
    // fits just one.
    ojson forms = ojson::array({pair(-1e6, 1e6), relative("screen"), relative("view")});
    if (!offset)
        forms.push_back({{"type", "string"}});
    return {{"oneOf", forms}};
}

ojson scriptSchema() {
    ojson s = header("script.schema.json", "refit play script");
    s["$defs"] = {{"point", pointerSchema(false)}, {"offset", pointerSchema(true)}};
    ojson point = {{"$ref", "#/$defs/point"}};
    ojson finger = {{"type", "object"}, {"properties", {{"at", point}}}};
    // Unlisted keys are allowed on purpose of shape: steps registered elsewhere, such as "scene",
    // pass unchecked, and only the pointer keys are verified. An empty step is refused.
    ojson step = {{"type", "object"},
                  {"minProperties", 1},
                  {"properties",
                   {{"click", point},
                    {"press", point},
                    {"release", point},
                    {"pointer", point},
                    {"drag", point},
                    {"by", {{"$ref", "#/$defs/offset"}}},
                    {"touches", {{"type", "array"}, {"items", point}}},
                    {"touch", {{"type", "array"}, {"items", finger}}},
                    {"pinch", point},
                    {"twist", point}}}};
    // A script is either a bare array of steps or an object holding "steps"; in the object form
    // "dt" must be above zero.
    s["anyOf"] = ojson::array({{{"type", "array"}, {"items", step}},
                               {{"type", "object"},
                                {"required", ojson::array({"steps"})},
                                {"properties",
                                 {{"$schema", {{"type", "string"}}},
                                  {"dt", {{"type", "number"}, {"exclusiveMinimum", 0}}},
                                  {"steps", {{"type", "array"}, {"items", step}}}}},
                                {"additionalProperties", false}}});
    return s;
}

} // namespace

// Each name here is also passed to header() by its builder and becomes the "$id", so a rename has
// to be made in both places.
std::vector<SchemaFile> makeSchemas() {
    return {{"project.schema.json", projectSchema()},
            {"scene.schema.json", sceneSchema()},
            {"record.schema.json", recordSchema()},
            {"material.schema.json", materialSchema()},
            {"animator-controller.schema.json", animatorSchema()},
            {"script.schema.json", scriptSchema()}};
}

} // namespace refit::schema
