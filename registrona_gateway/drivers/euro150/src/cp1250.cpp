/*
 * Converts text between UTF-8 and Windows-1250 and brings numeric return codes into one hex form.
 * Both directions share one table for the upper 128 bytes: decoding indexes it, encoding searches
 * it, and ASCII bypasses it. Input that cannot be converted does not raise an error but is
 * replaced, by "?" when encoding and by U+FFFD when decoding.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "rg/euro150_driver.hpp"

namespace rg::euro150 {
namespace {

// Code points of the bytes 0x80 to 0xFF; 0 marks the unassigned ones.
constexpr std::uint16_t kHigh[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Three bytes are enough here, because the callers pass only table entries or U+FFFD. For example,
// 0x0151 gives 0xC5 0x91.
void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The next code point of `s` from `i`; malformed bytes count as one unknown character.
std::uint32_t next_cp(std::string_view s, std::size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
    // A stray continuation byte or a sequence cut off by the end of the text uses up just one
    // byte, so reading resumes at the next one.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        // Here too only the first byte is skipped: 0xC5 followed by "A" gives one unknown
        // character and then the "A", which is not swallowed.
        if ((n >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace

std::string encode_cp1250(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = next_cp(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char byte = '?';
        for (int b = 0; b < 128; ++b) {
            // The zero entries cannot match, since cp is at least 0x80 at this point. U+FFFD is
            // not in the table either, so malformed input ends up as "?".
            if (kHigh[b] == cp) {
                byte = static_cast<char>(0x80 + b);
                break;
            }
        }
        out += byte;
    }
    return out;
}

std::string decode_cp1250(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            std::uint16_t cp = kHigh[c - 0x80];
            put_utf8(out, cp ? cp : 0xFFFD);
        }
    }
    return out;
}

std::string normalise_rc(const std::string& rc) {
    if (rc.empty()) return rc;
    // A sign is allowed only in front of digits; a lone sign is returned as it is.
    std::size_t start = (rc[0] == '-' || rc[0] == '+') ? 1 : 0;
    if (start == rc.size() || rc.size() - start > 19) return rc;
    for (std::size_t i = start; i < rc.size(); ++i) {
        if (rc[i] < '0' || rc[i] > '9') return rc;
    }
    long long v = std::stoll(rc);
    char buf[16];
    // The mask makes the signed and unsigned spellings of a code equal: -2147024885 and 2147942411
    // both give "0x8007000B".
    std::snprintf(buf, sizeof buf, "0x%08X",
                  static_cast<unsigned>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
    return buf;
}

}  // namespace rg::euro150
