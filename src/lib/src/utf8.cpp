/*
 * Decodes UTF-8 one character at a time and builds three operations on that: naming the first bad
 * sequence, replacing every bad sequence, and trimming white space from both ends. All three go
 * through decode(), so they agree on what is valid. A Step tells its caller how far to move, and
 * for bad input its invalid count is at least 1, so the replacing loop cannot stall.
 */
#include "orv/lib/utf8.hpp"

#include <cstdint>

namespace orv::lib {
namespace {

struct Step {
    std::size_t length = 0;   // bytes of a valid character, 0 when invalid
    std::size_t invalid = 0;  // bytes of the maximal invalid prefix when invalid
    bool incomplete = false;  // the text ended inside an otherwise valid sequence
    char32_t code = 0;
};

// Decodes one character at s[i] by the Unicode rules (no overlongs, no surrogates, at most
// U+10FFFF).
Step decode(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t c = b(i);
    if (c < 0x80) {
        return {1, 0, false, c};
    }
    std::size_t need = 0;
    // Only the second byte has a range that depends on the first. After E0 it starts at A0, as
    // anything lower would be overlong; after ED it ends at 9F, which keeps out the surrogates.
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        code = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        code = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {0, 1, false, 0};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            // The k bytes up to the end were all good: a text ending in E2 82 gives 2 here.
            return {0, k, true, 0};
        }
        const std::uint8_t n = b(i + k);
        const std::uint8_t min = k == 1 ? lo : 0x80;
        const std::uint8_t max = k == 1 ? hi : 0xBF;
        if (n < min || n > max) {
            // The offending byte is not counted, so the caller decodes it afresh: in E2 41 only E2
            // is bad and the 41 survives as "A".
            return {0, k, false, 0};
        }
        code = (code << 6) | (n & 0x3F);
    }
    return {need + 1, 0, false, code};
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        Step st = decode(bytes, i);
        if (st.length == 0) {
            if (st.incomplete) {
                return "incomplete utf-8 byte sequence from index " + std::to_string(i);
            }
            return "invalid utf-8 sequence of " + std::to_string(st.invalid) +
                   " bytes from index " + std::to_string(i);
        }
        i += st.length;
    }
    return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Step st = decode(bytes, i);
        if (st.length == 0) {
            // One U+FFFD stands for the whole bad prefix, not for each of its bytes.
            out += "\xEF\xBF\xBD";
            i += st.invalid;
        } else {
            out.append(bytes.substr(i, st.length));
            i += st.length;
        }
    }
    return out;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        Step st = decode(text, begin);
        if (st.length == 0 || !is_unicode_space(st.code)) break;
        begin += st.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        Step st = decode(text, start);
        // The character must reach exactly to end. For 20 80 the walk back stops at the space,
        // whose length 1 is not 2, so a stray byte ends the trimming.
        if (st.length != end - start || !is_unicode_space(st.code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace orv::lib
