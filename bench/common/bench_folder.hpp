#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// The folder a benchmark works in: the one named first on its command line (made when absent),
// else a fresh one in the temp directory whose name begins with `prefix`. The folder must lie
// on the disk under test.
inline std::filesystem::path work_folder(int argc, char** argv, const std::string& prefix) {
    if (argc > 1) {
        std::filesystem::create_directories(argv[1]);
        return argv[1];
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        std::fprintf(stderr, "benchmark failed: temp folder\n");
        std::exit(1);
    }
    return tmpl;
}

}  // namespace bench
