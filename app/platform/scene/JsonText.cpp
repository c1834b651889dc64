#include "platform/scene/JsonText.h"

#include "platform/scene/JsonChecks.h"

#include <fmt/format.h>

namespace refit {

using nlohmann::json;

namespace {

// The byte offset of the first container that opens past MaxJsonDepth, or npos. Strings are
// skipped, so that brackets inside them do not count.
std::size_t tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJsonDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// The document builder of the JSON library, keeping where a parse failed: a number beyond
// double range is reported through here like a syntax error, with its position.
class Builder : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit Builder(json& result) : json_sax_dom_parser(result, false) {}

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        failed = true;
        byte = position > 0 ? position - 1 : 0;
        what = "the file is not valid JSON";
        if (error.id == 406) {
            // The position is the number's end; point at its start.
            byte = position >= token.size() ? position - token.size() : 0;
            what = fmt::format("the number {} is beyond the range of a double",
                               quotedExcerpt(token, 32));
        }
        return false;
    }

    bool failed = false;
    std::size_t byte = 0;
    std::string what;
};

} // namespace

JsonTextError::JsonTextError(std::string_view text, std::size_t byte, std::string_view what)
    : std::runtime_error(fmt::format("{}: {}", lineAndColumn(text, byte), what)) {}

json parseJsonText(std::string_view text) {
    if (std::size_t at = tooDeepAt(text); at != std::string_view::npos)
        throw JsonTextError(text, at,
                            fmt::format("the JSON nests deeper than {} levels", MaxJsonDepth));
    json result;
    Builder builder(result);
    json::sax_parse(text, &builder);
    if (builder.failed)
        throw JsonTextError(text, builder.byte, builder.what);
    return result;
}

namespace {
// Where to cut: at most maxChars bytes, backed up to the start of a UTF-8 character.
std::size_t cutAt(std::string_view value, std::size_t maxChars) {
    std::size_t cut = maxChars;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
} // namespace

std::string quotedExcerpt(std::string_view value, std::size_t maxChars) {
    if (value.size() <= maxChars)
        return fmt::format("\"{}\"", value);
    return fmt::format("\"{}...\" ({} bytes)", value.substr(0, cutAt(value, maxChars)),
                       value.size());
}

std::string keyExcerpt(std::string_view key, std::size_t maxChars) {
    if (key.size() <= maxChars)
        return std::string(key);
    return fmt::format("{}...", key.substr(0, cutAt(key, maxChars)));
}

} // namespace refit
