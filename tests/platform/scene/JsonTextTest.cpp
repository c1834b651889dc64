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

TEST(JsonText, AcceptsDocumentsUpToTheDepthAndBracketsInStrings) {
    std::string deepest = std::string(MaxJsonDepth, '[') + std::string(MaxJsonDepth, ']');
    EXPECT_NO_THROW(parseJsonText(deepest));
    nlohmann::json j = parseJsonText(R"({"a": "[[[{{{\"", "b": [1.5e308, -0.0, 12]})");
    EXPECT_EQ(j["a"], "[[[{{{\"");
    EXPECT_EQ(j["b"][0], 1.5e308);
}

TEST(JsonText, ExcerptsAreBoundedAndCutOnCharacters) {
    EXPECT_EQ(quotedExcerpt("short"), "\"short\"");
    EXPECT_EQ(quotedExcerpt(std::string(10'000'000, 'x'), 4), "\"xxxx...\" (10000000 bytes)");
    // "é" is two bytes: a cut inside it backs up to before it.
    EXPECT_EQ(quotedExcerpt("abcé", 4), "\"abc...\" (5 bytes)");
}

} // namespace
} // namespace refit
