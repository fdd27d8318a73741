/*
 * Maps a path to a content type by taking the text from its last dot, lowering its case and
 * scanning a fixed table for an exact match.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "orv/platform/assets.hpp"

namespace orv::platform {

std::string content_type_for(std::string_view path) {
    // The array size must follow the list: an extra row does not compile, and a missing one leaves
    // an empty pair at the end.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},
    }};
    // A dot before the last slash belongs to a folder: in "/dir.d/file" the dot is at 4 and the
    // slash at 6, so there is no extension.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    // The dot stays in the key, as in the table: "/a/B.SVG" gives ".SVG", then ".svg".
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [e, type] : kTypes) {
        if (e == ext) {
            return std::string(type);
        }
    }
    return "application/octet-stream";
}

}  // namespace orv::platform
