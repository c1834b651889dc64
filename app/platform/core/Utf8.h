#pragma once
// UTF-8 text as characters: texts are laid out, and the video-data file read, by character.

#include <string>
#include <string_view>

namespace refit {

// Decodes UTF-8; a malformed sequence becomes one U+FFFD per offending byte.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

} // namespace refit
