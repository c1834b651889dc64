#pragma once
// Sets the reflected fields of an object from the JSON of a file: the one reader of field data,
// shared by scene files (components) and settings records.

#include "platform/scene/Reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>

namespace refit {

// Sets every field named in data on target, whose type is type. Keys in skip belong to the
// caller ("type", "enabled"). Every other key must name a settable field: an unknown or read-only
// key fails the whole object before any field is set. Fields are set in the type's declaration
// order, not the file's, so that a setter can rely on the fields declared before it (a slider's
// range before its value, a clip before its time). A text field given "@string:key" gets the
// key's text in the assets' language. Fails with a JsonFailure at where + "/field".
void applyFields(Reflected& target, const TypeInfo& type, const nlohmann::json& data,
                 const std::string& where, const ResolveContext& context,
                 std::initializer_list<const char*> skip);

} // namespace refit
