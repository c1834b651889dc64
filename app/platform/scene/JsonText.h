#pragma once
// Parsing the text of a JSON file that came from outside (scenes, records, materials, animator
// controllers, project files, scripts). Syntax errors, nesting deeper than MaxJsonDepth and
// numbers beyond the range of a double are refused with the line and column where they lie,
// before anything walks the document recursively.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace refit {

inline constexpr int MaxJsonDepth = 256;

// what(): "line L, column C: <what is wrong>".
class JsonTextError : public std::runtime_error {
public:
    JsonTextError(std::string_view text, std::size_t byte, std::string_view what);
};

// Throws JsonTextError.
nlohmann::json parseJsonText(std::string_view text);

// A value as it may appear in a message: quoted and cut to about maxChars characters (on a
// character boundary), so that a huge value does not become a huge line.
std::string quotedExcerpt(std::string_view value, std::size_t maxChars = 64);
// The same for a key in a JSON location: cut, unquoted.
std::string keyExcerpt(std::string_view key, std::size_t maxChars = 64);

} // namespace refit
