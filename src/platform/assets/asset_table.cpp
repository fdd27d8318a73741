/*
 * Looks up web assets in a sorted, read-only table and unpacks their Brotli bodies from one shared
 * blob. resolve turns a request into candidate paths and tries them through get, which finds the
 * entry and decompresses it into a new Asset. Nothing is cached, so each hit pays for its own
 * decompression.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "orv/platform/assets.hpp"

namespace orv::platform {

namespace {

bool names_a_file(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view path) const {
    const AssetEntry* begin = data_.entries;
    const AssetEntry* end = data_.entries + data_.count;
    // Binary search, so the entries must be sorted by the same byte order as this comparison. It
    // yields the first path not less than the wanted one, hence the equality test below.
    const AssetEntry* it = std::lower_bound(
        begin, end, path, [](const AssetEntry& e, std::string_view p) { return e.path < p; });
    if (it != end && std::string_view(it->path) == path) {
        return it;
    }
    return nullptr;
}

std::optional<Asset> AssetTable::get(std::string_view path) const {
    const AssetEntry* e = find(path);
    if (e == nullptr) {
        return std::nullopt;
    }
    Asset a;
    a.path = e->path;
    a.content_type = content_type_for(a.path);
    a.body.resize(e->raw_size);
    std::size_t out_size = e->raw_size;
    const auto rc = BrotliDecoderDecompress(e->size, data_.blob + e->offset, &out_size,
                                            reinterpret_cast<uint8_t*>(a.body.data()));
    // A body that unpacks to fewer bytes than raw_size counts as not found too.
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != e->raw_size) {
        return std::nullopt;
    }
    return a;
}

std::optional<Asset> AssetTable::resolve(std::string_view request_path) const {
    std::string path(request_path);
    if (const auto q = path.find_first_of("?#"); q != std::string::npos) {
        path.resize(q);
    }
    if (path.empty() || path.front() != '/') {
        path.insert(path.begin(), '/');
    }
    if (path != "/") {
        if (auto a = get(path)) {
            return a;
        }
        if (auto a = get(path + ".html")) {
            return a;
        }
    }
    // "/docs" and "/docs/" both become "/docs/index.html" here, and "/" becomes "/index.html".
    std::string with_index = path;
    if (with_index.back() != '/') {
        with_index += '/';
    }
    if (auto a = get(with_index + "index.html")) {
        return a;
    }
    if (names_a_file(path)) {
        return std::nullopt;
    }
    return get("/index.html");
}

}  // namespace orv::platform
