/*
 * Checks how IPv4 addresses are recognised, filtered and collected, which addresses open_url hands
 * to the host, and what the serial port listing returns. The address tests build on each other:
 * the dotted form first, then the filter for one candidate, then whole tool outputs, and last the
 * machine's own interfaces. Collecting appends to a list the caller passes in, so earlier entries
 * keep their place and repeats are dropped across several outputs.
 */
#include "orv/lib/queries.hpp"

#include <gtest/gtest.h>

#include "orv/lib/testing/fake_host.hpp"

using namespace orv::lib;

namespace {

// The \xe1 byte is not valid UTF-8 here, and the addresses after it must still be found.
// "(Preferred)" follows the address without a space, so an address has to end at the bracket too.
const char* kIpconfig =
    "Windows IP Configuration\r\n\r\n"
    "   Host Name . . . . . . . . . . . . : KASSZA-01\r\n"
    "Ethernet adapter Ethernet:\r\n\r\n"
    "   Physical Address. . . . . . . . . : 00-15-5D-01-02-03\r\n"
    "   DHCP Enabled. . . . . . . . . . . : Yes\r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.1.10(Preferred) \r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "   Lease Obtained. . . . . . . . . . : 2024. m\xe1jus 3. 8:00:01\r\n"
    "   Default Gateway . . . . . . . . . : 192.168.1.1\r\n"
    "   DNS Servers . . . . . . . . . . . : 127.0.0.1\r\n"
    "Ethernet adapter vEthernet:\r\n"
    "   Autoconfiguration IPv4 Address. . : 169.254.12.7(Preferred)\r\n"
    "   IPv4 Address. . . . . . . . . . . : 10.0.0.5(Preferred)\r\n";

const char* kPowerShell = "10.0.0.5\r\n192.168.1.10\r\n172.20.0.1\r\n127.0.0.1\r\n";

// The subnet lines put an address right before a slash and another right before a closing bracket;
// both are picked up.
const char* kNetsh =
    "\r\nConfiguration for interface \"Ethernet\"\r\n"
    "    DHCP enabled:                         Yes\r\n"
    "    IP Address:                           192.168.1.10\r\n"
    "    Subnet Prefix:                        192.168.1.0/24 (mask 255.255.255.0)\r\n"
    "    Default Gateway:                      192.168.1.1\r\n"
    "    Gateway Metric:                       0\r\n"
    "Configuration for interface \"Loopback Pseudo-Interface 1\"\r\n"
    "    IP Address:                           127.0.0.1\r\n"
    "    Subnet Prefix:                        127.0.0.0/8 (mask 255.0.0.0)\r\n";

}  // namespace

TEST(LocalIps, DottedIpv4Form) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.10", true},    {"0.0.0.0", true},
        {"255.255.255.255", true}, {"10.0.0.1.", false},
        {"1.2.3", false},          {"1.2.3.4.5", false},
        {"256.1.1.1", false},      {"01.2.3.4", false},
        {"1..2.3", false},         {"", false},
        {".1.2.3", false},         {"1.2.3.1000", false},
        {"0.10.100.200", true},    {"1.2.3.04", false},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(is_dotted_ipv4(text), ok) << text;
    }
}

TEST(LocalIps, CandidateFilterAndOrder) {
    std::vector<std::string> list;
    for (const char* c : {"127.0.0.1", "127.1.2.3", "0.0.0.0", "169.254.1.1", "10.1.1.1",
                          "10.1.1.1", "169.25.1.1", "1.2.3"}) {
        add_ip_candidate(list, c);
    }
    EXPECT_EQ(list, (std::vector<std::string>{"10.1.1.1", "169.25.1.1"}));
}

TEST(LocalIps, ToolOutputFixtures) {
    std::vector<std::string> list{"192.168.1.10"};  // the primary address comes first
    collect_ips_from_text(list, kIpconfig);
    collect_ips_from_text(list, kPowerShell);
    collect_ips_from_text(list, kNetsh);
    EXPECT_EQ(list,
              (std::vector<std::string>{"192.168.1.10", "255.255.255.0", "192.168.1.1", "10.0.0.5",
                                        "172.20.0.1", "192.168.1.0", "255.0.0.0"}));
    std::vector<std::string> dotted;
    collect_ips_from_text(dotted, "addr 10.0.0.1. and 1.2.3 and 4.3.2.1");
    EXPECT_EQ(dotted, std::vector<std::string>{"4.3.2.1"});
}

TEST(LocalIps, FromTheSystem) {
    EXPECT_EQ(primary_local_ip("127.0.0.1"), "127.0.0.1");
    try {
        primary_local_ip("not an address");
        ADD_FAILURE();
    } catch (const orv::CommandError& e) {
        // rfind from position 0 is a starts-with test; the reason after the prefix is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Failed to detect local IP: ", 0), 0u);
    }
    // Even with a loopback probe the list must hold no 127. address. It may be empty, and then the
    // loop checks nothing.
    for (const auto& ip : local_ips("127.0.0.1")) {
        EXPECT_TRUE(is_dotted_ipv4(ip));
        EXPECT_NE(ip.rfind("127.", 0), 0u);
    }
    auto interfaces = interface_ipv4_addresses();
    // This lower-level list is not filtered, so loopback does appear in it.
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "127.0.0.1"), interfaces.end());
}

TEST(OpenUrl, OnlyWebMailAndPhoneAddresses) {
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        {"https://orvanta.example/docs", true},
        // Checked whole, it would be opened cut at the NUL.
        {"https://orvanta.example\0@evil.example"s, false},
        {"mailto:a@orvanta.example\0x"s, false},
        {"HTTP://orvanta.example", true},
        {"mailto:support@orvanta.example", true},
        {"tel:+3612345678", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"calc.exe", false},
        {"/usr/bin/xterm", false},
        {"http:", false},
        {"", false},
        {"smb://server/share", false},
    };
    for (const auto& [url, opens] : cases) {
        orv::lib::testing::FakeHost host;
        // A refused address also answers null, so only the host's record shows whether it was
        // opened.
        EXPECT_TRUE(open_url(host, url).is_null());
        EXPECT_EQ(host.opened_urls.size(), opens ? 1u : 0u) << url;
    }
    orv::lib::testing::FakeHost failing;
    // A host that fails to open the address does not turn the answer into an error.
    failing.failing = {"open_external"};
    EXPECT_TRUE(open_url(failing, "https://x.example").is_null());
}

TEST(SerialPorts, ListsNamesOrSaysNoPorts) {
    try {
        for (const auto& name : serial_port_names()) {
            EXPECT_FALSE(name.empty());
        }
    } catch (const orv::CommandError& e) {
        EXPECT_STREQ(e.what(), "No ports found");
    }
}
