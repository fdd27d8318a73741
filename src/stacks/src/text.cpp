/*
 * Checks, repairs and trims UTF-8 text. step_at is the common base: for an index it gives either
 * the length of the valid sequence there or the error that begins there, and validation, lossy
 * decoding and trimming move through the text by its answer. decode_at reads continuation bytes
 * without bounds checks, so step_at must have accepted the sequence first.
 */
#include "orv/stacks/text.hpp"

namespace orv::stacks {
namespace {

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid sequence starting at i, or the error it starts.
struct Step {
    std::size_t len = 0;
    std::optional<Utf8Error> error;
};

Step step_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char first = byte(i);
    if (first < 0x80) return {1, std::nullopt};
    std::size_t width = 0;
    // C0 and C1 could only start overlong two-byte forms and leads above F4 would pass U+10FFFF,
    // so they end in the one-byte error below, as does a stray continuation byte.
    if (first >= 0xC2 && first <= 0xDF) {
        width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        width = 3;
    } else if (first >= 0xF0 && first <= 0xF4) {
        width = 4;
    } else {
        return {0, Utf8Error{i, 1}};
    }
    for (std::size_t k = 1; k < width; ++k) {
        // Text that ends inside a sequence gets no error length, which sets a cut tail apart from
        // a wrong byte: E2 82 at the end gives nullopt, while E2 41 gives length 1.
        if (i + k >= s.size()) return {0, Utf8Error{i, std::nullopt}};
        const unsigned char b = byte(i + k);
        bool ok = is_cont(b);
        if (k == 1) {
            // Four lead bytes narrow the range of the second byte: E0 and F0 shut out overlong
            // forms, ED the surrogates U+D800 to U+DFFF, and F4 anything above U+10FFFF.
            if (first == 0xE0) ok = b >= 0xA0 && b <= 0xBF;
            if (first == 0xED) ok = b >= 0x80 && b <= 0x9F;
            if (first == 0xF0) ok = b >= 0x90 && b <= 0xBF;
            if (first == 0xF4) ok = b >= 0x80 && b <= 0x8F;
        }
        if (!ok) return {0, Utf8Error{i, k}};
    }
    return {width, std::nullopt};
}

// Decodes the code point at i of valid UTF-8 text; len receives its byte count.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char first = b(i);
    if (first < 0x80) {
        len = 1;
        return first;
    }
    if (first < 0xE0) {
        len = 2;
        return (char32_t(first & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (first < 0xF0) {
        len = 3;
        return (char32_t(first & 0x0F) << 12) | (char32_t(b(i + 1) & 0x3F) << 6) |
               (b(i + 2) & 0x3F);
    }
    len = 4;
    return (char32_t(first & 0x07) << 18) | (char32_t(b(i + 1) & 0x3F) << 12) |
           (char32_t(b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

}  // namespace

std::optional<Utf8Error> validate_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Step st = step_at(bytes, i);
        if (st.error) return st.error;
        i += st.len;
    }
    return std::nullopt;
}

std::string describe(const Utf8Error& error) {
    if (error.error_len) {
        return "invalid utf-8 sequence of " + std::to_string(*error.error_len) +
               " bytes from index " + std::to_string(error.valid_up_to);
    }
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Step st = step_at(bytes, i);
        if (!st.error) {
            out.append(bytes.substr(i, st.len));
            i += st.len;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // A cut tail has no length, so one U+FFFD stands for all of it and the loop ends.
        // Otherwise the valid prefix is skipped as a unit: F0 9F 41 becomes one U+FFFD followed by
        // A.
        i += st.error->error_len.value_or(bytes.size() - i);
    }
    return out;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
    // Walk code points from the front; stop at the first non-space or invalid byte.
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Step st = step_at(text, begin);
        if (st.error) break;
        std::size_t len = 0;
        if (!is_unicode_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Find the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && is_cont(static_cast<unsigned char>(text[start]))) --start;
        const Step st = step_at(text, start);
        // The sequence must reach exactly to end. In 61 20 80 the walk back lands on the space,
        // whose length 1 does not cover the stray 80, so nothing is trimmed.
        if (st.error || start + st.len != end) break;
        std::size_t len = 0;
        if (!is_unicode_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace orv::stacks
