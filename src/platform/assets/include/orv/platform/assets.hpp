#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

struct AssetEntry {
    const char* path;      // from the web root, with a leading "/"
    std::size_t offset;    // of the compressed body in the blob
    std::size_t size;      // compressed size
    std::size_t raw_size;  // decompressed size
};

struct AssetTableData {
    const AssetEntry* entries;  // sorted by path
    std::size_t count;
    const unsigned char* blob;
};

struct Asset {
    std::string path;  // the path that matched, after fallbacks
    std::string content_type;
    std::string body;
};

class AssetTable {
  public:
    explicit AssetTable(const AssetTableData& data) : data_(data) {}

    std::size_t size() const { return data_.count; }
    // Exact path only.
    std::optional<Asset> get(std::string_view path) const;
    // A window's request: the exact path, then path + ".html", then path + "/index.html", and
    // for paths that do not name a file (no extension in the last segment) the page shell, so a
    // reload on a deep route works. A missing file with an extension is nullopt (a 404).
    std::optional<Asset> resolve(std::string_view request_path) const;

  private:
    const AssetEntry* find(std::string_view path) const;
    AssetTableData data_;
};

// Content type by file extension; "application/octet-stream" when unknown.
std::string content_type_for(std::string_view path);

}  // namespace orv::platform
