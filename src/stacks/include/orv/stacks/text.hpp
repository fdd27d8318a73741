#pragma once

// Text rules shared by the tool runners: strict and lenient UTF-8 decoding and trimming of
// Unicode white space.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::stacks {

struct Utf8Error {
    std::size_t valid_up_to = 0;
    std::optional<std::size_t> error_len;  // nullopt: the input ended inside a sequence
};

std::optional<Utf8Error> validate_utf8(std::string_view bytes);
// "invalid utf-8 sequence of 1 bytes from index 3" / "incomplete utf-8 byte sequence from index 3"
std::string describe(const Utf8Error& error);
// Every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_unicode_space(char32_t c);
std::string_view trim_unicode(std::string_view text);

}  // namespace orv::stacks
