#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rg::datecs {

// The fixed identification field that opens every frame and answer line of the register's
// computer-mode protocol.
inline constexpr std::string_view ID_FIELD = "DPHU";
inline constexpr std::string_view EOL = "\r\n";

// The zlib/Ethernet CRC-32 of `bytes`.
std::uint32_t crc32_of(std::string_view bytes);

// ID|checksum|sn|1|body CR LF. The checksum is the CRC-32 of the tail ("|sn|1|body") in
// decimal, or empty when `with_crc` is false.
std::string build_frame(long long sn, std::string_view body, bool with_crc);

// The detection probe: sequence number 1, no checksum, the unknown command NOP. A register
// answers it with an error line of its own and does nothing fiscal.
std::string probe_frame();

struct Answer {
    std::string sn;   // "?" for a line that is not an answer line
    std::string ack;  // "0" in progress, "1" success, "-1" error, "?" unparseable
    std::string message;
};
// Only the first four fields are read; a line with fewer, or with another first field, is
// unparseable and carries itself as the message.
Answer parse_answer(std::string_view line);

}  // namespace rg::datecs
