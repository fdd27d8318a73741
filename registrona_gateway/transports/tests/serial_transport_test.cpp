/*
 * Runs rg::SerialTransport against a FakeRegister on a pseudo-terminal, so real opens, writes and
 * reads take place without hardware. A TransportScope opens the transport and closes it at the end
 * of its block, and the register answers either by rule (Answering) or by a script of actions. The
 * two tests of opening pass in their own sleeper, which records each pause instead of waiting it
 * out.
 */
#include "rg/serial_transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "fakereg/fake_register.hpp"
#include "rg/logging.hpp"

namespace {

using fakereg::Action;
using fakereg::FakeRegister;
using fakereg::LineKind;
using fakereg::Millis;

// The register answers every CR LF line with "OK:" and the line.
class Answering final : public fakereg::Device {
  public:
    std::string terminator() const override { return "\r\n"; }
    fakereg::Actions answer(const fakereg::Bytes& r) override {
        return {Action::send("OK:" + r + "\r\n")};
    }
};

// The remaining settings keep their defaults; tests that need others change the returned copy.
rg::SerialSettings serial_settings_for(const FakeRegister& reg) {
    rg::SerialSettings s;
    s.port = reg.pty_path();
    s.baud = 9600;
    return s;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(SerialTransport, ExchangesLinesOverAPseudoTerminal) {
    FakeRegister reg(LineKind::Pty, std::make_shared<Answering>());
    rg::SerialTransport t(serial_settings_for(reg));
    {
        rg::TransportScope scope(t);
        t.send("PING\r\n");
        EXPECT_EQ(t.readline("\r\n", 2.0), "OK:PING");
        // With LF as the end of line the CR stays with the bytes.
        t.send("ABC\r\n");
        EXPECT_EQ(t.readline("\n", 2.0), "OK:ABC\r");
    }
    EXPECT_FALSE(t.is_open());
    // The register got both lines byte for byte, so the transport adds or changes no line ending.
    EXPECT_EQ(reg.received(), "PING\r\nABC\r\n");
}

TEST(SerialTransport, SilentLineTimesOutWithoutError) {
    FakeRegister reg(LineKind::Pty, std::make_shared<fakereg::ScriptOnly>("\r\n"));
    // The answer never ends its line, so bytes do arrive but no line can be returned.
    reg.on_contains("Q", {Action::send("no end of line")});
    rg::SerialTransport t(serial_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("Q\r\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.readline("\r\n", 0.6), std::nullopt);
    double took = seconds_since(start);
    // The lower bound shows that the unfinished answer did not end the wait early; the upper one,
    // that the 0.6 s limit is not overrun by much.
    EXPECT_GE(took, 0.55);
    EXPECT_LT(took, 1.0);
}

TEST(SerialTransport, OpeningDiscardsWhatAlreadyWaits) {
    FakeRegister reg(LineKind::Pty, std::make_shared<Answering>());
    reg.push("stale answer\r\n");
    // The stale line sits in the pty before anyone opens it.
    ASSERT_TRUE(reg.wait_line_holds(std::string("stale answer\r\n").size()));
    rg::SerialTransport t(serial_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("X\r\n");
    // If opening kept old input, this would return "stale answer" instead.
    EXPECT_EQ(t.readline("\r\n", 2.0), "OK:X");
}

TEST(SerialTransport, DroppedLineIsAReadError) {
    FakeRegister reg(LineKind::Pty, std::make_shared<fakereg::ScriptOnly>("\r\n"));
    // Three bytes arrive before the line drops; the read must throw and not hand them out as a
    // line.
    reg.on_contains("X", {Action::send("par"), Action::drop()});
    rg::SerialTransport t(serial_settings_for(reg));
    rg::TransportScope scope(t);
    t.send("X\r\n");
    try {
        t.readline("\r\n", 2.0);
        FAIL() << "no error";
    } catch (const rg::TransportError& e) {
        // Compares only the start of the message; rfind with position 0 matches nowhere but at the
        // front.
        EXPECT_EQ(std::string(e.what()).rfind("Soros olvasás-hiba: ", 0), 0u) << e.what();
    }
}

TEST(SerialTransport, UseBeforeOpenIsRefused) {
    rg::SerialTransport t({.port = "/dev/null"});
    // Pass 0 tries send and pass 1 readline; both must refuse with the same text.
    for (auto call : {0, 1}) {
        try {
            if (call == 0)
                t.send("x");
            else
                t.readline("\n", 0.1);
            FAIL();
        } catch (const rg::TransportError& e) {
            EXPECT_STREQ(e.what(), "A port nincs nyitva");
        }
    }
    t.close();  // harmless when not open
}

// Log lines caught by the sink below. The sink holds it through a shared_ptr, so it stays alive
// for as long as the logger can still call it.
struct Captured {
    std::mutex mu;
    std::vector<std::string> lines;
};

TEST(SerialTransport, RetriesOpeningWithPausesAndWarnings) {
    auto cap = std::make_shared<Captured>();
    rg::logging::setup_logging("DEBUG", "json", [cap](std::string_view line) {
        std::lock_guard lock(cap->mu);
        cap->lines.emplace_back(line);
    });
    // `attempts` is the configured number and `tries` the number of opens expected from it: 0 and
    // -2 still give one try.
    struct Case {
        int attempts;
        int tries;
    };
    for (Case c : {Case{3, 3}, Case{0, 1}, Case{-2, 1}}) {
        cap->lines.clear();
        std::vector<double> pauses;
        rg::SerialSettings s{.port = "/nonexistent/ttyFAKE0", .open_attempts = c.attempts};
        rg::SerialTransport t(s, [&](double p) { pauses.push_back(p); });
        try {
            t.open();
            FAIL();
        } catch (const rg::TransportError& e) {
            EXPECT_STREQ(e.what(),
                         "Soros port nem nyitható (/nonexistent/ttyFAKE0): No such file or "
                         "directory");
        }
        // Pauses fall between tries only: three tries give two pauses of 1.0 s, the default, and a
        // single try gives none.
        EXPECT_EQ(pauses, std::vector<double>(static_cast<std::size_t>(c.tries - 1), 1.0));
        // There is one warning per retry; the last failure is reported by the exception alone.
        ASSERT_EQ(cap->lines.size(), static_cast<std::size_t>(c.tries - 1));
        for (std::size_t i = 0; i < cap->lines.size(); ++i) {
            auto j = rg::Json::parse(cap->lines[i]);
            EXPECT_EQ(j["level"], "warning");
            EXPECT_EQ(j["context"], "registrona_gateway.transports.serial_local");
            EXPECT_EQ(j["message"], "serial.open_retry");
            EXPECT_EQ(j["port"], "/nonexistent/ttyFAKE0");
            // Attempts are counted from 1 in the log, while the index starts at 0.
            EXPECT_EQ(j["attempt"], static_cast<int>(i) + 1);
            EXPECT_EQ(j["hiba"],
                      "Soros port nem nyitható (/nonexistent/ttyFAKE0): No such file or directory");
        }
    }
    // Takes the capturing sink out again, so that later tests do not log into it.
    rg::logging::reset_logging();
}

TEST(SerialTransport, PostOpenPauseComesBeforeTheInputIsEmptied) {
    FakeRegister reg(LineKind::Pty, std::make_shared<Answering>());
    auto s = serial_settings_for(reg);
    s.post_open_pause_s = 0.8;
    std::vector<double> pauses;
    rg::SerialTransport t(s, [&](double p) {
        pauses.push_back(p);
        // Whatever the register says during the pause is dropped with the input buffer.
        reg.push("noise\r\n");
        // Gives the noise time to reach the pseudo-terminal, so that it is already waiting when
        // the input is emptied.
        std::this_thread::sleep_for(Millis(50));
    });
    rg::TransportScope scope(t);
    EXPECT_EQ(pauses, std::vector<double>{0.8});
    t.send("Y\r\n");
    // Were the input emptied before the pause, "noise" would be the first line read.
    EXPECT_EQ(t.readline("\r\n", 2.0), "OK:Y");
}

}  // namespace
