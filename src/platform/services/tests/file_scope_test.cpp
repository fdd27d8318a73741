/*
 * Exercises the scope check and the atomic writer on real folders under the system's temporary
 * directory. Real links are created, because the check asks the file system and does not judge the
 * text alone. The process id in the folder names keeps test processes that run at the same time
 * apart.
 */
#include "orv/platform/file_scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace orv::platform;

TEST(FileScope, OnlyDocumentsAndItsDirectEntries) {
    const fs::path root = fs::temp_directory_path() / ("orv-scope-" + std::to_string(::getpid()));
    const fs::path docs = root / "Documents";
    fs::create_directories(docs / "sub");
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(root / "elsewhere", docs / "link-out");
    // x.txt is never created, so this link dangles and must be refused all the same.
    fs::create_symlink(root / "elsewhere" / "x.txt", docs / "file-link");
    const std::string d = docs.string();
    // The rows with a NUL give their length, since a plain literal would end at the NUL:
    // "/report.pdf" has 11 characters, the NUL is 1 and ".exe" has 4, which makes 16.
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {d + "/report.pdf", true},
        {d, true},
        {d + "/", true},
        {d + "/sub/report.pdf", false},
        {d + "/../elsewhere/report.pdf", false},
        {d + "/./report.pdf", false},
        {d + "/link-out/report.pdf", false},
        {d + "/file-link", false},
        {(root / "elsewhere" / "report.pdf").string(), false},
        {"report.pdf", false},
        {"", false},
        {"/etc/passwd", false},
        // The system would write "report.pdf" only.
        {d + std::string("/report.pdf\0.exe", 16), false},
        {d + std::string("\0/../../elsewhere/x", 19), false},
    };
    for (const auto& c : cases) {
        if (c.allowed) {
            EXPECT_NO_THROW(check_documents_scope(docs, c.path)) << c.path;
        } else {
            EXPECT_THROW(check_documents_scope(docs, c.path), ScopeError) << c.path;
        }
    }
    fs::remove_all(root);
}

TEST(FileScope, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    const fs::path dir = fs::temp_directory_path() / ("orv-atomic-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "export.csv";
    write_file_atomically(target, "first");
    // Replaces an existing file; had the bytes been appended, the size would be 100005.
    write_file_atomically(target, std::string(100000, 'x'));
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.size(), 100000u);
    // A single entry means that neither write left its temporary file. The count comes before the
    // link below adds a second entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::create_symlink(dir / "export.csv", dir / "alias.csv");
    EXPECT_THROW(write_file_atomically(dir / "alias.csv", "x"), ScopeError);
    fs::remove_all(dir);
}
