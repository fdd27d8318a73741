/*
 * Checks how rg::build_transport turns a JSON connection block and the caller's options into a
 * serial or a TCP transport. The tests look at the concrete type and the settings it carries,
 * without opening anything, and at the exact message of each refused block.
 */
#include <gtest/gtest.h>

#include "rg/transport_factory.hpp"

namespace {

using rg::Json;

TEST(BuildTransport, SerialBlocks) {
    struct Case {
        Json block;
        int baud;
    };
    // The expected baud is the block's own, as a number or as digits in a string; the first block
    // has none and gets 38400 from the options.
    const Case cases[] = {
        {Json{{"port", "/dev/ttyUSB0"}}, 38400},  // no `transport` is serial
        {Json{{"transport", "serial"}, {"port", "COM20"}, {"baud", "19200"}}, 19200},
        {Json{{"transport", "serial"}, {"port", "COM20"}, {"baud", 115200}, {"match", {}}}, 115200},
    };
    for (const auto& c : cases) {
        rg::TransportOptions opt{
            .default_baud = 38400, .dtr = false, .post_open_pause_s = 0.8, .open_attempts = 1};
        auto t = rg::build_transport(c.block, opt);
        // The cast gives null for any other transport type, so it checks which kind was built.
        auto* serial = dynamic_cast<rg::SerialTransport*>(t.get());
        ASSERT_NE(serial, nullptr) << c.block.dump();
        EXPECT_EQ(serial->settings().port, c.block["port"].get<std::string>());
        EXPECT_EQ(serial->settings().baud, c.baud);
        EXPECT_FALSE(serial->settings().dtr);
        // `opt` does not name rts, the write time-out or the retry pause, so these checks pin the
        // values that apply when the caller is silent.
        EXPECT_TRUE(serial->settings().rts);
        EXPECT_DOUBLE_EQ(serial->settings().post_open_pause_s, 0.8);
        EXPECT_EQ(serial->settings().open_attempts, 1);
        EXPECT_DOUBLE_EQ(serial->settings().write_timeout_s, 3.0);
        EXPECT_DOUBLE_EQ(serial->settings().open_retry_pause_s, 1.0);
        // Building must not touch the device; opening is left to the caller.
        EXPECT_FALSE(t->is_open());
    }
}

TEST(BuildTransport, TcpBlocks) {
    // The port may be a number or a string of digits; both must give 4001.
    for (const Json& block : {Json{{"transport", "tcp"}, {"host", "10.0.0.5"}, {"port", 4001}},
                              Json{{"transport", "tcp"}, {"host", "10.0.0.5"}, {"port", "4001"}}}) {
        auto t = rg::build_transport(block, {.default_baud = 9600, .open_attempts = 2});
        auto* tcp = dynamic_cast<rg::TcpTransport*>(t.get());
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->settings().host, "10.0.0.5");
        EXPECT_EQ(tcp->settings().port, 4001);
        EXPECT_EQ(tcp->settings().open_attempts, 2);
        EXPECT_DOUBLE_EQ(tcp->settings().connect_timeout_s, 5.0);
    }
}

// An empty port is refused with the same text as a missing one, and 70000 lies above 65535, the
// highest TCP port.
TEST(BuildTransport, RefusedBlocks) {
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "Soros transzporthoz kötelező a connection.port"},
        {Json{{"transport", "serial"}, {"port", ""}},
         "Soros transzporthoz kötelező a connection.port"},
        {Json{{"transport", "tcp"}, {"host", "h"}},
         "TCP-transzporthoz kötelező a connection.host + port"},
        {Json{{"transport", "tcp"}, {"port", 1}},
         "TCP-transzporthoz kötelező a connection.host + port"},
        {Json{{"transport", "tcp"}, {"host", "h"}, {"port", ""}},
         "TCP-transzporthoz kötelező a connection.host + port"},
        {Json{{"transport", "bluetooth"}, {"port", "x"}},
         "Ismeretlen transzport-típus: 'bluetooth'"},
        {Json{{"transport", "mock"}}, "Ismeretlen transzport-típus: 'mock'"},
        {Json{{"port", "COM1"}, {"baud", "fast"}}, "Érvénytelen connection.baud: 'fast'"},
        {Json{{"transport", "tcp"}, {"host", "h"}, {"port", "70000"}},
         "Érvénytelen connection.port: '70000'"},
    };
    for (const auto& [block, text] : cases) {
        try {
            rg::build_transport(block, {});
            // Records the failure without leaving the loop, so the remaining blocks are still
            // tried.
            ADD_FAILURE() << block.dump();
        } catch (const rg::TransportConfigError& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

}  // namespace
