/*
 * Builds the outgoing register frames, with a CRC-32 over everything from the bar before the
 * sequence number to the end of the body, and splits answer lines into number, ack and message.
 */
#include "rg/datecs_frame.hpp"

#include <zlib.h>

#include <vector>

namespace rg::datecs {

std::uint32_t crc32_of(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

std::string build_frame(long long sn, std::string_view body, bool with_crc) {
    std::string tail = "|" + std::to_string(sn) + "|1|" + std::string(body);
    std::string crc = with_crc ? std::to_string(crc32_of(tail)) : std::string();
    return std::string(ID_FIELD) + "|" + crc + tail + std::string(EOL);
}

std::string probe_frame() { return std::string(ID_FIELD) + "||1|1|NOP" + std::string(EOL); }

Answer parse_answer(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 4) {
        std::size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    // A line with fewer than four fields or another id comes back whole as the message, with "?"
    // as number and ack, so it can match no sequence number.
    if (fields.size() < 4 || fields[0] != ID_FIELD) return {"?", "?", std::string(line)};
    return {std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
}

}  // namespace rg::datecs
