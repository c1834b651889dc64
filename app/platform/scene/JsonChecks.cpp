/*
 * Gives the JSON loaders their way to fail at a location, to refuse unknown keys and to turn a
 * byte offset into a line and column.
 */
#include "platform/scene/JsonChecks.h"

#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace refit {

// An empty location means the document's root and is reported as "/".
void failAt(const std::string& where, std::string what) {
    throw JsonFailure{where.empty() ? "/" : where, std::move(what)};
}

void onlyKeys(const nlohmann::json& j, const std::string& where,
              std::initializer_list<const char*> known, std::string_view kind) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            failAt(where + "/" + keyExcerpt(key),
                   fmt::format("unknown {} {}", kind, quotedExcerpt(key)));
    }
}

std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {}, column {}", line, column);
}

} // namespace refit
