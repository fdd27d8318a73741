/*
 * Runs rg::TcpTransport against a FakeRegister listening on the loopback address. The tests script
 * how the answer bytes are split, delayed or cut off and check which lines readline() gives back,
 * how long it waits and what a failure says. Several of them depend on bytes left in the receive
 * buffer by an earlier call, so the order of the reads matters.
 */
#include "rg/tcp_transport.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fakereg/fake_register.hpp"

namespace {

using fakereg::Action;
using fakereg::FakeRegister;
using fakereg::LineKind;
using fakereg::Millis;

// The port comes from the running register, so the register must be created first.
rg::TcpSettings tcp_settings_for(const FakeRegister& reg) {
    return {.host = "127.0.0.1", .port = reg.tcp_port()};
}

TEST(TcpTransport, TwoLinesInOnePacketComeFromTwoCalls) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\r\n"));
    reg.on_contains("Q", {Action::send("ONE\r\nTWO\r\nTH")});
    rg::TcpTransport t(tcp_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("Q\r\n");
    EXPECT_EQ(t.readline("\r\n", 2.0), "ONE");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.readline("\r\n", 2.0), "TWO");
    // "TWO" came with the first answer and is taken from the buffer, so there is next to no wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, Millis(100));
    // A partial line is kept for the next call.
    EXPECT_EQ(t.readline("\r\n", 0.2), std::nullopt);
    reg.push("REE\r\n");
    EXPECT_EQ(t.readline("\r\n", 2.0), "THREE");
}

TEST(TcpTransport, LineSplitOverPacketsComesBackWhole) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\n"));
    // The CR and the LF arrive in separate sends, so the end of line is only found when the search
    // covers the joined bytes.
    reg.on_contains("Q", {Action::send("A"), Action::pause_for(Millis(60)), Action::send("B\r"),
                          Action::pause_for(Millis(60)), Action::send("\nC\n")});
    rg::TcpTransport t(tcp_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("Q\n");
    EXPECT_EQ(t.readline("\r\n", 2.0), "AB");
    // "C" came in together with the LF that ended "AB" and was kept.
    EXPECT_EQ(t.readline("\n", 2.0), "C");
}

TEST(TcpTransport, SilentPeerTimesOutWithoutError) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\n"));
    rg::TcpTransport t(tcp_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("Q\n");
    auto start = std::chrono::steady_clock::now();
    // 0.7 s is longer than one receive slice of 0.5 s, so the wait must go on past the first empty
    // slice.
    EXPECT_EQ(t.readline("\n", 0.7), std::nullopt);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 0.65);
    EXPECT_LT(took, 1.0);
}

TEST(TcpTransport, PeerClosingMidExchangeIsEof) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\n"));
    // The bytes before the drop form no whole line, so the caller gets the error and not "half a
    // li".
    reg.on_contains("Q", {Action::send("half a li"), Action::drop()});
    rg::TcpTransport t(tcp_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("Q\n");
    try {
        t.readline("\n", 2.0);
        FAIL();
    } catch (const rg::TransportError& e) {
        EXPECT_STREQ(e.what(), "A TCP-kapcsolat bontva (EOF)");
    }
}

TEST(TcpTransport, RefusedConnectRetriesThenFails) {
    int port = fakereg::closed_tcp_port();
    // Zero attempts still means one try, and so no pause at all.
    for (auto [attempts, tries] : {std::pair{3, 3}, std::pair{0, 1}}) {
        std::vector<double> pauses;
        // The recording sleeper returns at once, so the retries cost no real time.
        rg::TcpTransport t({.host = "127.0.0.1", .port = port, .open_attempts = attempts},
                           [&](double p) { pauses.push_back(p); });
        try {
            t.open();
            FAIL();
        } catch (const rg::TransportError& e) {
            EXPECT_EQ(std::string(e.what()), "TCP-végpont nem elérhető (127.0.0.1:" +
                                                 std::to_string(port) + "): Connection refused");
        }
        EXPECT_EQ(pauses.size(), static_cast<std::size_t>(tries - 1));
        EXPECT_FALSE(t.is_open());
    }
}

TEST(TcpTransport, UseBeforeOpenIsRefused) {
    rg::TcpTransport t({.host = "127.0.0.1", .port = 1});
    // EXPECT_THROW checks only the type; the inner catch compares the text and throws again for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                t.send("x");
            } catch (const rg::TransportError& e) {
                EXPECT_STREQ(e.what(), "A TCP-kapcsolat nincs nyitva");
                throw;
            }
        },
        rg::TransportError);
    EXPECT_THROW(t.readline("\n", 0.1), rg::TransportError);
}

TEST(TcpTransport, ReopeningEmptiesTheReceiveBuffer) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\n"));
    reg.on_contains("Q", {Action::send("A\nleft over")});
    reg.on_contains("R", {Action::send("B\n")});
    rg::TcpTransport t(tcp_settings_for(reg));
    {
        rg::TransportScope scope(t);
        t.send("Q\n");
        EXPECT_EQ(t.readline("\n", 2.0), "A");
        // This read times out, but it moves "left over" into the receive buffer, which is the
        // state the reopening has to clear.
        EXPECT_EQ(t.readline("\n", 0.2), std::nullopt);
    }
    rg::TransportScope scope(t);
    t.send("R\n");
    // With the old bytes kept, this line would read "left overB".
    EXPECT_EQ(t.readline("\n", 2.0), "B");
    EXPECT_EQ(reg.connections(), 2);
}

}  // namespace
