/*
 * Checks how language tags on media streams are matched with a visitor's language, and which tag
 * is written for a language.
 */
#include "platform/video/LanguageTags.h"

#include <gtest/gtest.h>

using namespace refit;

TEST(LanguageTags, AStreamTagMatchesTheVisitorsLanguageByEitherCode) {
    // French and German each have two three-letter codes, and either must match. Regions are
    // ignored, and "xyz" must not match "xy" merely by its first letters.
    struct Case {
        const char* stream;
        const char* language;
        bool same;
    } cases[] = {
        {"fra", "fr", true},  {"fre", "fr", true},  {"fr", "fr", true},   {"fra", "fr-CA", true},
        {"eng", "fr", false}, {"", "fr", false},    {"fra", "", false},   {"ger", "de", true},
        {"und", "en", false}, {"xyz", "xy", false}, {"fra", "fra", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStreamLanguage(c.stream, c.language), c.same) << c.stream << " " << c.language;
}

TEST(LanguageTags, TheTagWrittenIsTheCurrentThreeLetterOne) {
    EXPECT_EQ(streamLanguageTag("fr"), "fra");
    EXPECT_EQ(streamLanguageTag("de-AT"), "deu");
    EXPECT_EQ(streamLanguageTag("nld"), "nld");
    // Unknown and empty languages both fall back to "und", the code for undetermined.
    EXPECT_EQ(streamLanguageTag("xx"), "und");
    EXPECT_EQ(streamLanguageTag(""), "und");
}
