#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rg/driver.hpp"
#include "rg/register_body.hpp"

// The FISCAT Neon+ wire: framing (one-way text frames, no checksum or sequence number) and the
// command set (the body of each operation). Nothing here touches a channel.
namespace rg::fiscat {

inline constexpr std::string_view PROTOCOL = "fiscat/AEE";
inline constexpr std::string_view EOL = "\r\n";

// Within a text value "$" becomes "$0", then "|" becomes "$1"; the "$" written by the second
// step is not escaped again.
std::string escape_field(std::string_view text);

// "fiscat/AEE|" + body + CR LF, in UTF-8.
std::string build_frame(std::string_view body);

// "5" A00, "18" B00, "27" C00, "AJT" D00, "AM" E00.
std::optional<std::string> vat_code(std::string_view common_code);

struct BodyOptions {
    std::string operator_code = "LOCA";
};

using regbody::Body;
Body build_body(Op op, const Json& payload, const BodyOptions& options);

}  // namespace rg::fiscat
