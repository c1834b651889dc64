#pragma once
// The visitor's language ("fr", "fr-CA": a two-letter tag) against the three-letter ISO 639-2
// tags that sound and subtitle streams carry ("fra", or the older "fre").

#include <string_view>

namespace refit {

// Whether a stream tagged streamTag is in the visitor's language: the same two-letter tag, or
// one of its three-letter ones. False when either is empty.
bool isStreamLanguage(std::string_view streamTag, std::string_view language);

// The three-letter tag to write for the visitor's language ("fra" for "fr"); "und" when it is
// not one we know.
std::string_view streamLanguageTag(std::string_view language);

} // namespace refit
