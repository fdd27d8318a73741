/*
 * Checks the UTF-8 helpers applied to tool output: validation with its error text, lossy decoding,
 * and trimming. Inputs are written as byte escapes so that the result does not depend on the
 * source file's encoding.
 */
#include "orv/stacks/text.hpp"

#include <gtest/gtest.h>

namespace orv::stacks {
namespace {

TEST(ToolTextUtf8, DescribesTheFirstInvalidSequenceLikeTheDecoder) {
    struct Case {
        std::string bytes;
        std::string text;  // empty: valid
    };
    // E2 82 opens a three-byte character. At the end of input it is incomplete; followed by x it
    // is invalid, and the count covers the two bytes that fitted.
    const std::vector<Case> cases{
        {"plain \xC3\xA1rv\xC3\xADz", ""},
        {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"a\xE2\x82", "incomplete utf-8 byte sequence from index 1"},
        {"a\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
        {"xy\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 2"},
    };
    for (const auto& c : cases) {
        const auto err = validate_utf8(c.bytes);
        EXPECT_EQ(err ? describe(*err) : std::string(), c.text) << c.bytes;
    }
}

TEST(ToolTextUtf8, LossyDecodingReplacesEachInvalidSequenceOnce) {
    // The literals are split because b and c are hex digits and would otherwise be read into the
    // escape before them.
    EXPECT_EQ(utf8_lossy("a\xFF"
                         "b\xE2\x82"
                         "c"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c");
    // A cut-off tail of two bytes becomes one replacement character, not two.
    EXPECT_EQ(utf8_lossy("end\xE2\x82"), "end\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy("\xC3\xA9"), "\xC3\xA9");
}

TEST(ToolTextTrim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode(" \t\r\nactive\n"), "active");
    EXPECT_EQ(trim_unicode("\xC2\xA0x y\xE3\x80\x80"), "x y");  // no-break space, ideographic
    EXPECT_EQ(trim_unicode("\xE2\x80\x83"), "");
    EXPECT_EQ(trim_unicode("\xC3\xA1"), "\xC3\xA1");
}

}  // namespace
}  // namespace orv::stacks
