/*
 * Checks a JSON reader from two sides: what it refuses, with the exact place and message, and that
 * what it accepts gives the same tree as the JSON library's parser. Nesting depth and the range of
 * numbers are its own limits. A last test covers the shortened quotes of long text.
 */
#include "platform/scene/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace refit {
namespace {

TEST(JsonText, RefusesWhatWouldEscapeOrOverflowWithTheLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;
    };
    // A number is located at its first character, and depth at the first bracket too many: 257
    // after 256 allowed. In the last case the braces in the string do not count. The second run
    // starts at column 50016 inside one open object, so its 256th brace, at 50271, is level 257.
    // The depth is reported although "{{" is not valid JSON either.
    const Case cases[] = {
        {"{\"a\": [1, 2,]}", "line 1, column 13: the file is not valid JSON"},
        {"{\"a\":\n  1e400}", "line 2, column 3: the number \"1e400\" is beyond the range of a "
                              "double"},
        {"[-1e999]", "line 1, column 2: the number \"-1e999\" is beyond the range of a double"},
        {std::string(50000, '[') + std::string(50000, ']'),
         "line 1, column 257: the JSON nests deeper than 256 levels"},
        {"{\"s\": \"" + std::string(50000, '{') + "\", \"t\": " + std::string(300, '{'),
         "line 1, column 50271: the JSON nests deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            parseJsonText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonTextError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Same values and the same types (unsigned, signed, float) as the JSON library's own parser,
// which the loaders were written against.
void expectSameTree(const nlohmann::json& a, const nlohmann::json& b, const std::string& where) {
    // The library treats 1 and 1.0 as equal, so the types are compared separately.
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.is_object()) {
        // Equal sizes have to be certain first, as the loop tests only one of the two iterators
        // for its end.
        ASSERT_EQ(a.size(), b.size()) << where;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            ASSERT_EQ(ia.key(), ib.key()) << where;
            expectSameTree(*ia, *ib, where + "/" + ia.key());
        }
    } else if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (std::size_t i = 0; i < a.size(); ++i)
            expectSameTree(a[i], b[i], where + "/" + std::to_string(i));
    } else {
        // Comparing the text also tells -0.0 from 0.0, which compare equal as numbers.
        EXPECT_EQ(a.dump(), b.dump()) << where;
    }
}

TEST(JsonText, ReadsEveryKindOfValueAsTheLibraryParserDoes) {
    // The integers sit at the limits of unsigned and signed 64 bits, and the longer ones no longer
    // fit either. Repeated keys, escapes and a leading byte-order mark must also come out as the
    // library reads them.
    const char* cases[] = {
        R"({"b": 1, "a": [0, -0, -1, 18446744073709551615, 9223372036854775808, -9223372036854775808]})",
        R"([-0.0, 0.0, 1e2, 1E-2, 0.1, 3.4028234663852886e38, 1.7976931348623157e308, 5e-324])",
        R"({"k": 1, "k": 2, "z": {"k": true, "k": false}})",
        R"(["\u00e9\ud83d\ude00", "tab\tnew\nline", "", "\"quoted\"", "\u0000"])",
        R"(  {"nested": [[[{}]], [], {"a": null}]}  )",
        "\xEF\xBB\xBF{\"after a byte-order mark\": 1}",
        "-0",
        "123456789012345678901234567890",
        "-123456789012345678901234567890",
    };
    for (const char* text : cases)
        expectSameTree(parseJsonText(text), nlohmann::json::parse(text), text);
}

// The limit itself is still allowed. In the string, the escaped quote must not end it, or the
// brackets around it would count as nesting.
TEST(JsonText, AcceptsDocumentsUpToTheDepthAndBracketsInStrings) {
    std::string deepest = std::string(MaxJsonDepth, '[') + std::string(MaxJsonDepth, ']');
    EXPECT_NO_THROW(parseJsonText(deepest));
    nlohmann::json j = parseJsonText(R"({"a": "[[[{{{\"", "b": [1.5e308, -0.0, 12]})");
    EXPECT_EQ(j["a"], "[[[{{{\"");
    EXPECT_EQ(j["b"][0], 1.5e308);
}

// The limit applies to the quoted part, while the size in parentheses is that of the whole text.
TEST(JsonText, ExcerptsAreBoundedAndCutOnCharacters) {
    EXPECT_EQ(quotedExcerpt("short"), "\"short\"");
    EXPECT_EQ(quotedExcerpt(std::string(10'000'000, 'x'), 4), "\"xxxx...\" (10000000 bytes)");
    // "é" is two bytes: a cut inside it backs up to before it.
    EXPECT_EQ(quotedExcerpt("abcé", 4), "\"abc...\" (5 bytes)");
}

} // namespace
} // namespace refit
