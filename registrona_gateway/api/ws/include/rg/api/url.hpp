#pragma once

// Request-target decoding shared by the REST routes and the event channel's token look-up.

#include <map>
#include <string>
#include <string_view>

namespace rg::api {

// %XX sequences decoded; a malformed one is kept as it stands. With plus_is_space (query
// strings) '+' reads as a blank; path segments keep it.
std::string percent_decode(std::string_view s, bool plus_is_space);

// "a=1&b=&c" into its decoded pairs, in order; empty pairs are skipped.
std::multimap<std::string, std::string> parse_query(std::string_view query);

}  // namespace rg::api
