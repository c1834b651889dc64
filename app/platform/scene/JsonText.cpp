#include "platform/scene/JsonText.h"

#include "platform/scene/JsonChecks.h"
#include "platform/scene/detail/JsonDom.h"

#include <fmt/format.h>
#include <simdjson.h>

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

// The tree of a document the fast parser read, built as the JSON library's own parser builds
// it: non-negative integers unsigned, negative ones signed, others double, and of a key given
// twice the last value.
bool toJson(simdjson::dom::element e, json& out) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        for (simdjson::dom::element item : simdjson::dom::array(e)) {
            items.emplace_back();
            if (!toJson(item, items.back()))
                return false;
        }
        return true;
    }
    case element_type::OBJECT: {
        out = json::object();
        auto& fields = out.get_ref<json::object_t&>();
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(e))
            if (!toJson(field.value, fields[std::string(field.key)]))
                return false;
        return true;
    }
    case element_type::INT64: {
        std::int64_t i = e.get_int64().value_unsafe();
        if (i >= 0)
            out = static_cast<std::uint64_t>(i);
        else
            out = i;
        return true;
    }
    case element_type::UINT64:
        out = e.get_uint64().value_unsafe();
        return true;
    case element_type::DOUBLE:
        out = e.get_double().value_unsafe();
        return true;
    case element_type::STRING:
        out = std::string(e.get_string().value_unsafe());
        return true;
    case element_type::BOOL:
        out = e.get_bool().value_unsafe();
        return true;
    case element_type::NULL_VALUE:
        out = nullptr;
        return true;
    }
    return false;
}

// True when the text may hold an integer "-0", which the library types as signed and the fast
// parser cannot tell from "0". (A "-0" inside a string only costs the slower parse.)
bool mayHoldMinusZero(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos;
         at = text.find("-0", at + 2)) {
        char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (next != '.' && next != 'e' && next != 'E')
            return true;
    }
    return false;
}

} // namespace

JsonTextError::JsonTextError(std::string_view text, std::size_t byte, std::string_view what)
    : std::runtime_error(fmt::format("{}: {}", lineAndColumn(text, byte), what)) {}

json parseJsonText(std::string_view text) {
    if (std::size_t at = tooDeepAt(text); at != std::string_view::npos)
        throw JsonTextError(text, at,
                            fmt::format("the JSON nests deeper than {} levels", MaxJsonDepth));
    // The fast parser reads well-formed text; anything it refuses (a syntax error, a number
    // out of range, bad UTF-8) goes to the library's parser, whose errors name line and column.
    if (!mayHoldMinusZero(text)) {
        thread_local simdjson::dom::parser parser;
        simdjson::dom::element root;
        json result;
        if (!parser.parse(text.data(), text.size()).get(root) && toJson(root, result))
            return result;
    }
    json result;
    Builder builder(result);
    json::sax_parse(text, &builder);
    if (builder.failed)
        throw JsonTextError(text, builder.byte, builder.what);
    return result;
}

namespace detail {

namespace {
thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> idleParsers;
} // namespace

JsonDom::JsonDom(std::string_view text) {
    if (std::size_t at = tooDeepAt(text); at != std::string_view::npos)
        throw JsonTextError(text, at,
                            fmt::format("the JSON nests deeper than {} levels", MaxJsonDepth));
    if (idleParsers.empty()) {
        parser_ = std::make_unique<simdjson::dom::parser>();
    } else {
        parser_ = std::move(idleParsers.back());
        idleParsers.pop_back();
    }
    if (!parser_->parse(text.data(), text.size()).get(root_))
        return;
    // Refused: parseJsonText names the error; what it reads after all is read again as it
    // writes it.
    rewritten_ = parseJsonText(text).dump();
    if (parser_->parse(rewritten_).get(root_))
        throw JsonTextError(text, 0, "the file is not valid JSON");
}

JsonDom::~JsonDom() {
    // A parser that grew for a huge document gives its memory back rather than keeping it.
    if (parser_ && parser_->capacity() <= (std::size_t(1) << 24))
        idleParsers.push_back(std::move(parser_));
}

simdjson::dom::element lastField(simdjson::dom::object o, std::string_view key, bool& found) {
    simdjson::dom::element value;
    found = false;
    for (simdjson::dom::key_value_pair field : o)
        if (field.key == key) {
            value = field.value;
            found = true;
        }
    return value;
}

} // namespace detail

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
