#pragma once
// JSON Schemas (draft 2020-12) for the project's files: the scene and record schemas are made
// from the reflected types (every registered component and record type with its fields), so they
// follow the code; the project, material, animator-controller and script formats are fixed and
// written here beside them. An editor pointed at them by "$schema" checks and completes a file as
// an author types.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace refit::schema {

struct SchemaFile {
    std::string name; // "scene.schema.json"
    nlohmann::ordered_json schema;
};

// Every schema, from the types registered now.
std::vector<SchemaFile> makeSchemas();

} // namespace refit::schema
