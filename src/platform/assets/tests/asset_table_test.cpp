/*
 * Checks the asset lookup against a table linked into the test and the fixture files on disk.
 * Bodies are compared with the fixtures, requests with the path and type they should end at, and
 * table offsets with each other; content types are tested without a table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "orv/platform/assets.hpp"

extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using orv::platform::AssetTable;

// Read in binary mode so the bytes compare unchanged. A file that cannot be opened gives an empty
// string, which then fails the comparison with a body that has content.
std::string fixture(const std::string& rel) {
    std::ifstream in(std::string(FIXTURE_DIR) + rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AssetTable, ServesEveryFileByteForByte) {
    AssetTable t(orv_test_asset_table);
    EXPECT_EQ(t.size(), 8u);
    for (const char* p : {"/index.html", "/huf/500.png", "/assets/index-abc123.js", "/luxury.png",
                          "/assets/luxury-1a2b.png", "/manifest.json"}) {
        auto a = t.get(p);
        // ASSERT leaves the test here, so the empty optional is not dereferenced on the next line.
        ASSERT_TRUE(a) << p;
        EXPECT_EQ(a->body, fixture(p)) << p;
    }
}

TEST(AssetTable, Resolution) {
    AssetTable t(orv_test_asset_table);
    struct Case {
        const char* request;
        const char* served;  // nullptr: not found
        const char* type;
    } cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/root/dashboard", "/index.html", "text/html; charset=utf-8"},
        {"/root/dashboard/", "/index.html", "text/html; charset=utf-8"},
        {"/frontdesk?studio=4#x", "/index.html", "text/html; charset=utf-8"},
        {"/about", "/about.html", "text/html; charset=utf-8"},
        {"/docs", "/docs/index.html", "text/html; charset=utf-8"},
        {"/huf/500.png", "/huf/500.png", "image/png"},
        {"/assets/index-abc123.js", "/assets/index-abc123.js", "text/javascript; charset=utf-8"},
        {"/manifest.json", "/manifest.json", "application/json"},
        {"/assets/missing-123.js", nullptr, nullptr},
        {"/huf/7.png", nullptr, nullptr},
        {"/../etc/passwd.txt", nullptr, nullptr},
    };
    // "/frontdesk?studio=4#x" is cut to "/frontdesk", misses as a file, as ".html" and as a
    // folder, and with no dot in its last segment ends at the shell. "/../etc/passwd.txt" is
    // looked up literally, since dot segments are not folded, and its extension rules the shell
    // out.
    for (const auto& c : cases) {
        auto a = t.resolve(c.request);
        if (c.served == nullptr) {
            EXPECT_FALSE(a) << c.request;
            continue;
        }
        ASSERT_TRUE(a) << c.request;
        EXPECT_EQ(a->path, c.served) << c.request;
        EXPECT_EQ(a->content_type, c.type) << c.request;
    }
}

TEST(AssetTable, IdenticalFilesShareOneBody) {
    int shared = 0;
    for (std::size_t i = 0; i < orv_test_asset_table.count; ++i) {
        // Starting at i + 1 counts each pair once. The result is a number of pairs, not files: two
        // entries with one offset give 1, three would give 3.
        for (std::size_t j = i + 1; j < orv_test_asset_table.count; ++j) {
            shared +=
                orv_test_asset_table.entries[i].offset == orv_test_asset_table.entries[j].offset;
        }
    }
    EXPECT_EQ(shared, 1);
}

TEST(ContentType, ByExtension) {
    using orv::platform::content_type_for;
    EXPECT_EQ(content_type_for("/a/B.SVG"), "image/svg+xml");
    EXPECT_EQ(content_type_for("/sounds/user-auth.mp3"), "audio/mpeg");
    EXPECT_EQ(content_type_for("/x.unknown"), "application/octet-stream");
    EXPECT_EQ(content_type_for("/dir.d/file"), "application/octet-stream");
}

}  // namespace
