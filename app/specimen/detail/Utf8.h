#pragma once
// UTF-8 text as characters: the video-data file is read by character position, not by byte.

#include <string>
#include <string_view>

namespace refit::detail {

// Decodes UTF-8; a malformed sequence becomes one U+FFFD per offending byte.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

} // namespace refit::detail
