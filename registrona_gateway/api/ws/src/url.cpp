/*
 * Turns request-target text back into plain strings. The query is cut at the raw '&' and '=' first
 * and each half is decoded afterwards, so an encoded %26 or %3D stays inside its value.
 */
#include "rg/api/url.hpp"

namespace rg::api {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view s, bool plus_is_space) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (plus_is_space && s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
                   hex_value(s[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, which is 'A'. A cut-off "%4" at the end fails the size
            // test above and is copied unchanged.
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::multimap<std::string, std::string> parse_query(std::string_view query) {
    std::multimap<std::string, std::string> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            // Only the first '=' splits, so "a=b=c" gives the value "b=c"; a pair without '=' gets
            // an empty value.
            out.emplace(percent_decode(pair.substr(0, eq), true),
                        eq == std::string_view::npos ? std::string{}
                                                     : percent_decode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

}  // namespace rg::api
