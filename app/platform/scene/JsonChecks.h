#pragma once
// Checks shared by the loaders of JSON files (scenes, animator controllers): an error found at a
// JSON location, unknown keys, and where in the text a syntax error lies.

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace refit {

// An error at a JSON location ("/objects/4/components/1"); the loader adds the file.
struct JsonFailure {
    std::string where;
    std::string what;
};

[[noreturn]] void failAt(const std::string& where, std::string what);

// Fails at the first key of j outside known: `unknown <kind> "key"`.
void onlyKeys(const nlohmann::json& j, const std::string& where,
              std::initializer_list<const char*> known, std::string_view kind = "key");

// "line L, column C" of a byte offset in text.
std::string lineAndColumn(std::string_view text, std::size_t byte);

} // namespace refit
