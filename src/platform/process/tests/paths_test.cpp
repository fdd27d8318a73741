/*
 * Checks that resolve_app_paths takes absolute XDG directories first and otherwise falls back to
 * places under HOME. Each test sets the variables through scoped guards before the call, and the
 * guards restore the process-wide environment when the test ends.
 */
#include "orv/platform/paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using orv::platform::resolve_app_paths;

namespace {

class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    // Empty when the variable was unset, which keeps that case apart from one set to an empty
    // string.
    std::optional<std::string> old_;
};

}  // namespace

TEST(AppPaths, XdgVariablesWin) {
    EnvGuard home("HOME", "/home/u");
    EnvGuard cfg("XDG_CONFIG_HOME", "/x/cfg");
    EnvGuard data("XDG_DATA_HOME", "/x/data");
    EnvGuard docs("XDG_DOCUMENTS_DIR", nullptr);
    auto p = resolve_app_paths();
    EXPECT_EQ(p.roaming_dir, "/x/cfg/com.orvanta.desktop");
    EXPECT_EQ(p.local_dir, "/x/data/com.orvanta.desktop");
    EXPECT_EQ(p.documents_dir, "/home/u/Documents");
    EXPECT_EQ(p.resource_dir, p.exe_dir / "resources");
    EXPECT_TRUE(std::filesystem::exists(p.exe_dir / "orv_process_tests"));
}

TEST(AppPaths, HomeFallbacksAndUserDirs) {
    auto tmp = std::filesystem::temp_directory_path() / ("orv_paths_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp / ".config");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // resolve_app_paths looks for it.
    std::ofstream(tmp / ".config" / "user-dirs.dirs")
        << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumentumok\"\n";
    EnvGuard home("HOME", tmp.c_str());
    EnvGuard cfg("XDG_CONFIG_HOME", nullptr);
    // A relative value is passed over, so local_dir is expected under HOME in .local/share.
    EnvGuard data("XDG_DATA_HOME", "relative/ignored");
    EnvGuard docs("XDG_DOCUMENTS_DIR", nullptr);
    auto p = resolve_app_paths();
    EXPECT_EQ(p.roaming_dir, tmp / ".config/com.orvanta.desktop");
    EXPECT_EQ(p.local_dir, tmp / ".local/share/com.orvanta.desktop");
    EXPECT_EQ(p.documents_dir, tmp / "Dokumentumok");
    std::filesystem::remove_all(tmp);
}
