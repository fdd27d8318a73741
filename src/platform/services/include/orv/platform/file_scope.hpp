#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::platform {

class ScopeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Page file writes are allowed only for the Documents folder itself and the entries directly
// inside it. Returns the checked target; throws ScopeError when the path is relative, has
// "." or ".." segments, names a sub-folder entry, or leads out through a symbolic link.
std::filesystem::path check_documents_scope(const std::filesystem::path& documents,
                                            const std::string& requested);

// Writes the whole file through a temporary file in the same folder that is then renamed over
// the target, so a failure never leaves half a file. Refuses a symbolic link as the target.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace orv::platform
