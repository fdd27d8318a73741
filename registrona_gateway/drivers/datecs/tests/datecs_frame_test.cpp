/*
 * Pins the wire form of outgoing frames to literal text and checks how answer lines are split,
 * including those that are too short or carry another id.
 */
#include "rg/datecs_frame.hpp"

#include <gtest/gtest.h>

namespace {

using namespace rg::datecs;

TEST(DatecsFrame, ChecksumAndFrameForms) {
    // The literal ties crc32_of to fixed bytes, so a change of algorithm fails here; the same
    // number inside the frame below also fixes which bytes are covered.
    EXPECT_EQ(crc32_of("|3|1|DC|1|1|1|1"), 2871469582u);
    EXPECT_EQ(build_frame(3, "DC|1|1|1|1", true),
              std::string(ID_FIELD) + "|2871469582|3|1|DC|1|1|1|1\r\n");
    EXPECT_EQ(build_frame(7, "NOP", false), std::string(ID_FIELD) + "||7|1|NOP\r\n");
    EXPECT_EQ(probe_frame(), std::string(ID_FIELD) + "||1|1|NOP\r\n");
}

TEST(DatecsFrame, AnswerParsing) {
    const std::string id(ID_FIELD);
    struct Case {
        std::string line, sn, ack, message;
    };
    const Case cases[] = {
        {id + "|12|1|Nyugta kész|123", "12", "1", "Nyugta kész"},
        {id + "|12|-1|Hiba|a|b", "12", "-1", "Hiba"},  // a "|" inside the message cuts it
        {id + "|12|0|x", "12", "0", "x"},
        {id + "|12|0", "?", "?", id + "|12|0"},
        {"XXXX|12|1|ok|1", "?", "?", "XXXX|12|1|ok|1"},
    };
    for (const auto& c : cases) {
        auto a = parse_answer(c.line);
        EXPECT_EQ(a.sn, c.sn) << c.line;
        EXPECT_EQ(a.ack, c.ack) << c.line;
        EXPECT_EQ(a.message, c.message) << c.line;
    }
}

}  // namespace
