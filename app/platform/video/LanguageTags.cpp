/*
 * Matches a visitor's language to stream tags through one table of pairs, after cutting off any
 * region. Comparison is case-sensitive.
 */
#include "platform/video/LanguageTags.h"

#include <utility>

namespace refit {

namespace {
// Written tags first; a language's older bibliographic tag after it.
constexpr std::pair<std::string_view, std::string_view> Codes[] = {
    {"en", "eng"}, {"fr", "fra"}, {"fr", "fre"}, {"de", "deu"}, {"de", "ger"},
    {"es", "spa"}, {"it", "ita"}, {"nl", "nld"}, {"nl", "dut"}, {"pt", "por"}};

// "fr-CA" gives "fr"; without a hyphen, find() returns npos and the whole tag is kept.
std::string_view baseOf(std::string_view language) {
    return language.substr(0, language.find('-'));
}
} // namespace

bool isStreamLanguage(std::string_view streamTag, std::string_view language) {
    std::string_view base = baseOf(language);
    if (base.empty() || streamTag.empty())
        return false;
    if (streamTag == base)
        return true;
    for (const auto& [two, three] : Codes)
        if (two == base && three == streamTag)
            return true;
    return false;
}

// The first matching row wins, so "fr" gives "fra", while "fre" matches its own row and comes back
// unchanged.
std::string_view streamLanguageTag(std::string_view language) {
    std::string_view base = baseOf(language);
    for (const auto& [two, three] : Codes)
        if (base == two || base == three)
            return three;
    return "und";
}

} // namespace refit
