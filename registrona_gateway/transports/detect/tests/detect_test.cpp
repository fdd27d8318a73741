/*
 * Checks how ports from a fixed list turn into detected devices, hardware identities and match
 * results, and runs the Datecs probe over pseudo-terminals. The tests of detect_devices either
 * pass a lambda in place of the probe or switch probing off. Several expected values are whole
 * JSON dumps, which makes key order part of what is tested. The last test runs rg::datecs_probe
 * itself against fakes that answer properly, answer with something else or stay silent.
 */
#include "rg/detect.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "fakereg/fake_register.hpp"
#include "rg/datecs_frame.hpp"
#include "rg/logging.hpp"

namespace {

using rg::FixedPortLister;
using rg::Json;
using rg::PortInfo;

// Without a given hwid one is composed: COM9 with 0x0403, 0x6001 and FT1 becomes "USB
// VID:PID=0403:6001 SER=FT1 LOCATION=1-9". The SER part is left out when there is no serial
// number, and dev must not be empty because its last character ends the location.
PortInfo usb(std::string dev, int vid, int pid, std::optional<std::string> ser,
             std::string hwid = "") {
    if (hwid.empty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "USB VID:PID=%04X:%04X", vid, pid);
        hwid = buf;
        if (ser) hwid += " SER=" + *ser;
        hwid += " LOCATION=1-" + dev.substr(dev.size() - 1);
    }
    return {dev, "USB serial", hwid, vid, pid, ser};
}

PortInfo builtin(std::string dev) { return {dev, "ttyS", "", std::nullopt, std::nullopt, {}}; }

TEST(HwIdentity, KeysInOrder) {
    auto id = rg::hw_identity(usb("COM3", 0x1D22, 0x2010, "S1"));
    EXPECT_EQ(id.dump(), R"({"hwid":"USB VID:PID=1D22:2010 SER=S1 LOCATION=1-3","usb_serial":"S1",)"
                         R"("vid_pid":"1d22:2010","stable_identity":true})");
    auto none = rg::hw_identity(builtin("/dev/ttyS0"));
    EXPECT_EQ(none.dump(), R"({"hwid":"","usb_serial":"","vid_pid":"","stable_identity":false})");
}

TEST(DetectDevices, RecognisesKnownUsbAndProbesAdaptersOnly) {
    std::vector<std::string> probed;
    FixedPortLister lister({
        usb("COM9", 0x0403, 0x6001, "FT1"),         // FTDI adapter with a Datecs behind it
        usb("COM4", 0xC1CA, 0xBA70, std::nullopt),  // K10 without serial number
        usb("COM5", 0xC1CA, 0xBA73, std::nullopt),  // the K10's second function
        usb("COM3", 0x1D22, 0x2010, "S"),           // Euro-150
        usb("COM7", 0x1A86, 0x7523, std::nullopt),  // CH340 with a modem behind it
        usb("COM8", 0x2341, 0x0043, "ARD"),         // some other USB device: never touched
        builtin("COM1"),                            // built-in RS-232: never detected
    });
    auto devices = rg::detect_devices(lister, true, [&](const std::string& port) {
        probed.push_back(port);
        return port == "COM9";
    });
    // COM9 is listed before COM7, yet COM7 is probed first, so the order does not follow the list.
    // The recognised USB devices, COM8 and COM1 must not appear here.
    EXPECT_EQ(probed, (std::vector<std::string>{"COM7", "COM9"}));
    // Seven ports give three devices: COM3 and COM4 by their USB ids and COM9 by the probe. COM5
    // adds no second K10, and COM7 drops out because its probe said no.
    ASSERT_EQ(devices.size(), 3u);

    const auto& e = devices[0];
    EXPECT_EQ(e.id, "USB VID:PID=1D22:2010 SER=S LOCATION=1-3");
    EXPECT_EQ(e.kind, "cash_register");
    EXPECT_EQ(e.brand, "euro150");
    EXPECT_EQ(e.model, "Euro-150TE Flexy (auto)");
    EXPECT_FALSE(e.ap_number.has_value());
    EXPECT_TRUE(e.options.empty());
    EXPECT_EQ(e.connection.dump(),
              R"({"transport":"serial","port":"COM3","baud":38400,"detected":true,)"
              R"("usb_serial":"S","hwid":"USB VID:PID=1D22:2010 SER=S LOCATION=1-3",)"
              R"("vid_pid":"1d22:2010","stable_identity":true})");

    const auto& k = devices[1];
    EXPECT_EQ(k.brand, "k10");
    EXPECT_EQ(k.model, "Micra K10 (auto)");
    // The text of the dump is compared, so key order counts: here hwid comes before usb_serial,
    // while the Euro-150 block above has usb_serial first.
    EXPECT_EQ(k.connection.dump(),
              R"({"transport":"serial","port":"COM4","baud":9600,"detected":true,)"
              R"("hwid":"USB VID:PID=C1CA:BA70 LOCATION=1-4","usb_serial":"",)"
              R"("vid_pid":"c1ca:ba70","stable_identity":false})");

    const auto& d = devices[2];
    EXPECT_EQ(d.brand, "datecs");
    EXPECT_EQ(d.model, "Datecs DP-25EU (auto)");
    EXPECT_EQ(d.connection["baud"], 9600);
    EXPECT_EQ(d.connection["port"], "COM9");
}

TEST(DetectDevices, ProbingOffTouchesNoAdapter) {
    FixedPortLister lister({usb("COM9", 0x0403, 0x6001, "FT1")});
    bool called = false;
    auto devices = rg::detect_devices(lister, false, [&](const std::string&) {
        called = true;
        return true;
    });
    EXPECT_TRUE(devices.empty());
    EXPECT_FALSE(called);
}

TEST(DetectDevices, PortsWithoutDescriptionGetUniqueUnknownIds) {
    FixedPortLister lister({
        PortInfo{"COM3", "", "", 0x1D22, 0x2010, {}},
        PortInfo{"COM4", "", "", 0xC1CA, 0xBA70, {}},
        PortInfo{"COM5", "", "", 0x1D22, 0x2010, {}},
    });
    auto devices = rg::detect_devices(lister, false);
    ASSERT_EQ(devices.size(), 3u);
    // An empty hwid gives no id, so a fallback word is used and numbered from its second use on.
    // The count runs across brands: the K10 on COM4 gets -2 between two Euro-150s.
    EXPECT_EQ(devices[0].id, "ismeretlen");
    EXPECT_EQ(devices[1].id, "ismeretlen-2");
    EXPECT_EQ(devices[2].id, "ismeretlen-3");
}

TEST(DetectDevices, LogsProbesAndFindings) {
    auto lines = std::make_shared<std::vector<std::string>>();
    rg::logging::setup_logging("INFO", "json",
                               [lines](std::string_view l) { lines->emplace_back(l); });
    FixedPortLister lister({usb("COM9", 0x0403, 0x6001, "FT1"), usb("COM3", 0x1D22, 0x2010, "S")});
    rg::detect_devices(lister, true, [](const std::string&) { return true; });
    // Logging is reset before the checks because a failing ASSERT leaves the test at once and
    // would keep this sink installed for later tests.
    rg::logging::reset_logging();
    ASSERT_EQ(lines->size(), 2u);
    auto probe = Json::parse((*lines)[0]);
    EXPECT_EQ(probe["message"], "detect.datecs_probe");
    EXPECT_EQ(probe["port"], "COM9");
    EXPECT_EQ(probe["hwid"], "USB VID:PID=0403:6001 SER=FT1 LOCATION=1-9");
    auto done = Json::parse((*lines)[1]);
    EXPECT_EQ(done["message"], "detect.done");
    EXPECT_EQ(done["talalt"], (Json{"euro150@COM3", "datecs@COM9"}));
}

TEST(ResolveMatch, Table) {
    FixedPortLister lister({
        usb("COM7", 0x1D22, 0x2010, "BBB"),
        usb("COM5", 0x1D22, 0x2010, "AAA"),
        usb("COM6", 0xC1CA, 0xBA70, std::nullopt, "USB VID:PID=C1CA:BA70 LOCATION=1-2.4"),
        builtin("COM1"),
    });
    // Letter case and outer blanks do not matter: "bbb" finds BBB and " c1ca:ba70 " finds COM6. A
    // match with no usable key gives nullopt rather than some default port.
    const std::pair<Json, std::optional<std::string>> cases[] = {
        {Json{{"vid_pid", "1D22:2010"}}, "COM5"},  // two fit: the first by name
        {Json{{"vid_pid", " c1ca:ba70 "}}, "COM6"},
        {Json{{"usb_serial", "bbb"}}, "COM7"},
        {Json{{"usb_serial", "XXX"}, {"vid_pid", "1d22:2010"}}, std::nullopt},  // only X is sought
        {Json{{"usb_serial", "  "}, {"vid_pid", "1d22:2010"}}, "COM5"},         // blank is absent
        {Json{{"hwid_contains", "LOCATION=1-2.4"}}, "COM6"},
        {Json{{"hwid_contains", "location=9-9"}}, std::nullopt},
        {Json::object(), std::nullopt},
        {Json{{"usb_serial", ""}, {"vid_pid", " "}, {"hwid_contains", ""}}, std::nullopt},
        {Json(nullptr), std::nullopt},
    };
    for (const auto& [match, want] : cases) {
        EXPECT_EQ(rg::resolve_match(lister, match), want) << match.dump();
    }
}

TEST(HwIdentityForPort, IgnoresCaseAndGivesEmptyWhenNotListed) {
    FixedPortLister lister({usb("COM3", 0x1D22, 0x2010, "S")});
    EXPECT_EQ(rg::hw_identity_for_port(lister, "com3")["usb_serial"], "S");
    // A port that is not listed gives an object without keys, unlike a listed built-in port, whose
    // keys are present but empty.
    EXPECT_EQ(rg::hw_identity_for_port(lister, "COM4"), Json::object());
}

// The probe itself, against a fake register on a pseudo-terminal.
class DatecsLike final : public fakereg::Device {
  public:
    std::string terminator() const override { return "\r\n"; }
    // Answers each request with an error line that carries a.sn from that request; parse_answer
    // serves here just to get at this value.
    fakereg::Actions answer(const fakereg::Bytes& r) override {
        auto a = rg::datecs::parse_answer(r);
        return {fakereg::Action::send(std::string(rg::datecs::ID_FIELD) + "|" + a.sn +
                                      "|-1|Ismeretlen parancs|0\r\n")};
    }
};

TEST(DatecsProbe, AnswerMeansDatecsSilenceOrNoPortDoesNot) {
    fakereg::FakeRegister reg(fakereg::LineKind::Pty, std::make_shared<DatecsLike>());
    // The fake refuses the command, yet the probe reports a Datecs: a well-formed answer is
    // enough, it need not be a success.
    EXPECT_TRUE(rg::datecs_probe(reg.pty_path(), 2.0));
    EXPECT_EQ(reg.requests(),
              std::vector<std::string>{std::string(rg::datecs::ID_FIELD) + "||1|1|NOP"});

    fakereg::FakeRegister modem(fakereg::LineKind::Pty,
                                std::make_shared<fakereg::ScriptOnly>("\r\n"));
    // A modem that sends back a complete line is still not a Datecs, so the form of the answer has
    // to count and not just its arrival.
    modem.on_contains("NOP", {fakereg::Action::send("OK\r\n")});
    EXPECT_FALSE(rg::datecs_probe(modem.pty_path(), 2.0));
    fakereg::FakeRegister silent(fakereg::LineKind::Pty,
                                 std::make_shared<fakereg::ScriptOnly>("\r\n"));
    EXPECT_FALSE(rg::datecs_probe(silent.pty_path(), 0.3));

    int pauses = 0;
    // Counting the pauses instead of waiting keeps this quick. Two pauses match three open
    // attempts, since a SerialTransport waits between attempts and not after the last one.
    EXPECT_FALSE(rg::datecs_probe("/nonexistent/ttyUSB7", 0.3, [&](double) { ++pauses; }));
    EXPECT_EQ(pauses, 2);
}

}  // namespace
