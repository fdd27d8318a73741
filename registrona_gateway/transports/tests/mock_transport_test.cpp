/*
 * Drives a mock transport through its shared MockLine: the test scripts answers and failures on
 * the line, uses the transport, then reads back what the line recorded.
 */
#include "rg/mock_transport.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MockTransport, PlaysScriptAndRecords) {
    auto line = std::make_shared<rg::MockLine>();
    line->on_send([](const std::string& sent, rg::MockLine& l) { l.feed("ack " + sent + "\n"); });
    auto factory = rg::mock_transport_factory(line);
    auto t = factory(rg::Json{{"port", "X"}}, {.default_baud = 38400});
    {
        rg::TransportScope scope(*t);
        t->send("a");
        EXPECT_EQ(t->readline("\n", 5.0), "ack a");
        // The single answer is used up, so the next read ends as a time-out, not an error.
        EXPECT_EQ(t->readline("\n", 5.0), std::nullopt);
        line->fail_read("Soros olvasás-hiba: boom");
        EXPECT_THROW(t->readline("\n", 1.0), rg::TransportError);
    }
    EXPECT_EQ(line->sent(), std::vector<std::string>{"a"});
    EXPECT_EQ(line->opens(), 1);
    // The scope closed the transport although a read inside it had failed.
    EXPECT_EQ(line->closes(), 1);
    EXPECT_EQ(line->connections().at(0)["default_baud"], 38400);
    line->fail_open("Soros port nem nyitható (X): busy");
    EXPECT_THROW(t->open(), rg::TransportError);
}

}  // namespace
