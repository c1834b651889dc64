#pragma once
// The runner's read-only questions about a world beyond reflected fields: whether an object
// exists, how many components of a type an object has, a material's properties, and the AR
// engine's state. Each answers with JSON or throws ScriptError saying what the key names wrongly.

#include "platform/scene/World.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace refit {
class Component;
class TypeInfo;
} // namespace refit

namespace refit::detail {

// The component type of that name; throws ScriptError naming it when there is none.
const TypeInfo& componentType(const std::string& name);
// "Name[3]" -> ("Name", 3); "Name" -> ("Name", 0). Throws ScriptError for a bad index.
std::pair<std::string, std::size_t> indexed(const std::string& text);

// Every live component of the type (and its subtypes) on the object, in order.
std::vector<Component*> componentsOf(const SceneObject& object, const TypeInfo& type);

// "exists:Path[#Type]", "count:Path#Type", "material:Path#Renderer[slot].property",
// "material:asset:materials/x.json.property", "tracking:Path", "device:focusMode",
// "device:supportedModes". Returns false when key is none of these forms.
bool query(World& world, const std::string& key, nlohmann::json& answer);

} // namespace refit::detail
