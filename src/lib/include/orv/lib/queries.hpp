#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/host.hpp"

namespace orv::lib {

// The one platform name of this build; the web side treats every value but "windows" as the
// POSIX family.
inline constexpr const char* kPlatformName = "linux";

// open_url: only http, https, mailto and tel addresses are handed to the default handler;
// anything else is dropped. Answers null in every case; the address is written to standard
// output once it was handed over.
bool is_openable_url(std::string_view url);
OrderedJson open_url(platform::DesktopHost& host, const std::string& url);

// One dotted-decimal IPv4 address: four numbers 0..255, no leading zeros, nothing around.
bool is_dotted_ipv4(std::string_view text);
// Appends the candidate unless it does not parse, is 127.x.y.z, 0.0.0.0 or 169.254.x.y, or is
// already listed.
void add_ip_candidate(std::vector<std::string>& list, std::string_view candidate);
// Offers every piece of a tool's output (cut at each character that is neither a digit nor a
// full stop) in order; invalid UTF-8 is read as replaced text.
void collect_ips_from_text(std::vector<std::string>& list, std::string_view output);

// The address of the interface the system would use to reach the probe address (UDP connect,
// nothing sent). Throws CommandError "Failed to bind UDP socket: ...", "Failed to detect local
// IP: ..." or "Failed to read local IP: ...".
std::string primary_local_ip(const std::string& probe);
// The IPv4 addresses of the up interfaces, in the order the system lists them.
std::vector<std::string> interface_ipv4_addresses();
// The primary address first, then every interface address, filtered as add_ip_candidate says.
std::vector<std::string> local_ips(const std::string& probe);

// The serial ports' names, in the system's order; CommandError "No ports found" when they
// cannot be listed.
std::vector<std::string> serial_port_names();

}  // namespace orv::lib
