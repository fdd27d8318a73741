#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::lib {

// Where a byte string stops being UTF-8, in the words of the usual decoder message:
// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from
// index 5". nullopt when the whole text is valid.
std::optional<std::string> utf8_error(std::string_view bytes);

// The text with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The text without Unicode white space at either end (the text must be valid UTF-8).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace orv::lib
