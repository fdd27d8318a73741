/*
 * Checks that utf8_error tells broken UTF-8 from cut-off UTF-8, that utf8_lossy replaces bad
 * bytes, and that trim_unicode_space strips only the ends.
 */
#include "orv/lib/utf8.hpp"

#include <gtest/gtest.h>

using namespace orv::lib;

TEST(Utf8, ErrorDescriptions) {
    struct Case {
        std::string bytes;
        // No value means valid UTF-8. Otherwise the text counts only the bytes that could begin a
        // sequence: E1 80 before x gives 2, but ED A0 gives 1.
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"plain", std::nullopt},
        {"\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91", std::nullopt},
        {"\xF0\x9F\x98\x80", std::nullopt},
        {"a\xFF", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"ab\xE1\x80", "incomplete utf-8 byte sequence from index 2"},
        {"\xE1\x80x", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
        {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
        {"x\xE9t", "invalid utf-8 sequence of 1 bytes from index 1"},        // Latin-1 é
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8_error(c.bytes), c.error);
    }
}

TEST(Utf8, LossyAndTrim) {
    // The literal is split because the hex escape would otherwise take the b as a further digit.
    EXPECT_EQ(utf8_lossy("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    // E1 80 is one broken prefix, so it yields one U+FFFD, not two.
    EXPECT_EQ(utf8_lossy("\xE1\x80x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8_lossy("ok"), "ok");
    EXPECT_EQ(trim_unicode_space(" \t\r\xC2\xA0"
                                 "ABC 1\xE3\x80\x80\n"),
              "ABC 1");
    EXPECT_EQ(trim_unicode_space("   "), "");
    EXPECT_EQ(trim_unicode_space("\xC3\xA1"), "\xC3\xA1");
}
