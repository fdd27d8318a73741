/*
 * Decides whether a requested path may be written, and writes bytes so that a failed attempt
 * leaves the target as it was. The check compares resolved folders, not only text, and rebuilds
 * the path on the resolved Documents folder, so the returned path is the one to write to, not the
 * requested string. The writer knows nothing of the scope: it repeats only the symbolic link test,
 * so the check has to come first.
 */
#include "orv/platform/file_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace orv::platform {

namespace fs = std::filesystem;

fs::path check_documents_scope(const fs::path& documents, const std::string& requested) {
    // The system reads a path up to its first NUL: the file written would not be the one
    // checked here.
    if (requested.find('\0') != std::string::npos) {
        throw ScopeError("path not allowed: the path contains a NUL character");
    }
    const fs::path p(requested);
    if (requested.empty() || !p.is_absolute()) {
        throw ScopeError("path not allowed: " + requested + " (not an absolute path)");
    }
    for (const auto& part : p) {
        if (part == "." || part == "..") {
            throw ScopeError("path not allowed: " + requested + " (contains . or ..)");
        }
    }
    std::error_code ec;
    const fs::path docs = fs::canonical(documents, ec);
    if (ec) {
        throw ScopeError("the Documents folder is not available: " + documents.string());
    }
    const fs::path lexical = p.lexically_normal();
    fs::path parent = lexical.parent_path();
    // Documents itself is in scope; otherwise the entry's folder must be Documents.
    const fs::path resolved_self = fs::weakly_canonical(lexical, ec);
    if (!ec && resolved_self == docs) {
        return docs;
    }
    // The entry may not exist yet, so its folder is resolved instead. For "Documents/sub/a.txt"
    // that is "Documents/sub", which differs from docs.
    const fs::path resolved_parent = fs::canonical(parent, ec);
    if (ec || resolved_parent != docs || lexical.filename().empty()) {
        throw ScopeError("path not allowed: " + requested + " (outside the Documents folder)");
    }
    const fs::path target = docs / lexical.filename();
    // symlink_status looks at the link itself, so a dangling link is refused too. A name that does
    // not exist yet passes.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        throw ScopeError("path not allowed: " + requested + " (a symbolic link)");
    }
    return target;
}

void write_file_atomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        throw ScopeError("refusing to write through a symbolic link: " + target.string());
    }
    std::random_device rd;
    // The target's own folder is used because rename cannot cross file systems.
    const fs::path tmp =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(rd()));
    // O_EXCL makes a name that is already taken an error, so no existing file is reused.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + tmp.string() + ": " + std::strerror(errno));
    }
    std::size_t off = 0;
    int err = 0;
    while (off < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        // write may take fewer bytes than offered; the next round goes on from there.
        off += static_cast<std::size_t>(w);
    }
    // The data is flushed before the rename gives it the target's name. err keeps the failure,
    // since close and unlink can change errno.
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    ::close(fd);
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(err));
    }
}

}  // namespace orv::platform
