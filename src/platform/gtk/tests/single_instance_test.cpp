#include "orv/platform/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orv::platform::SecondStart;
using orv::platform::SingleInstance;
using namespace std::chrono_literals;

constexpr const char* kId = "com.orvanta.desktop";

class SingleInstanceLock : public ::testing::Test {
  protected:
    void SetUp() override {
        // Short: a socket's path has room for little over 100 bytes.
        root_ = fs::temp_directory_path() /
                ("orv-lock-" + std::to_string(::getpid()) + "-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 std::to_string(++count_));
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        old_runtime_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        data_ = (root_ / "data").string();
        // Where the lock of this data folder lies.
        path_ = SingleInstance::acquire(kId, data_, {})->path();
    }
    void TearDown() override {
        if (old_runtime_) {
            ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(root_);
    }

    static bool pump_until(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!pred() && std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return pred();
    }

    // A socket of the test at the lock's place: listening (and never answering) or not.
    int socket_at_lock(bool listening) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd, 8), 0);
        }
        return fd;
    }
    int connect_idle() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }

    static inline int count_ = 0;
    fs::path root_;
    std::optional<std::string> old_runtime_;
    std::string data_;
    fs::path path_;
};

// The lock lies in a folder of the user's alone, and a second start of the same user hands its
// start over, is confirmed and ends; peers that connect and say nothing hold up neither the
// running instance nor the start behind them.
TEST_F(SingleInstanceLock, ASecondStartHandsOverThroughAPrivateFolder) {
    auto first = SingleInstance::acquire(kId, data_, {{}, "/first"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), path_);
    EXPECT_EQ(path_.parent_path(), root_ / "run" / kId);
    struct stat st {};
    ASSERT_EQ(::lstat(path_.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<SecondStart> seen;
    first->watch([&](const SecondStart& s) { seen.push_back(s); });

    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(connect_idle());
    }
    EXPECT_FALSE(SingleInstance::acquire(kId, data_, {{"--x"}, "/second"}));
    ASSERT_TRUE(pump_until([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].cwd, "/second");
    EXPECT_EQ(seen[0].args, std::vector<std::string>{"--x"});
    for (const int fd : idle) {
        ::close(fd);
    }
    // Another data folder is another instance.
    EXPECT_TRUE(SingleInstance::acquire(kId, (root_ / "other").string(), {}));
}

// What lies at the lock's place but is no running instance of this user's never makes a start
// end without a window: the start takes the lock (and then is the one later starts hand over
// to).
TEST_F(SingleInstanceLock, WhatIsNoInstanceDoesNotTakeTheStart) {
    const std::vector<std::pair<std::string, std::function<int()>>> holders = {
        {"a file that is no socket",
         [&] {
             std::ofstream(path_) << "x";
             return -1;
         }},
        {"a socket left by an instance that ended", [&] { return socket_at_lock(false); }},
        {"a socket whose listening process has ended, held open by another",
         [&] {
             const int fd = socket_at_lock(false);
             const pid_t listener = ::fork();
             if (listener == 0) {
                 ::_exit(::listen(fd, 8) == 0 ? 0 : 1);
             }
             int status = 0;
             ::waitpid(listener, &status, 0);
             EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
             return fd;
         }},
    };
    for (const auto& [what, make] : holders) {
        SCOPED_TRACE(what);
        const int held = make();
        auto taken = SingleInstance::acquire(kId, data_, {}, 500ms);
        ASSERT_TRUE(taken);
        std::vector<SecondStart> seen;
        taken->watch([&](const SecondStart& s) { seen.push_back(s); });
        EXPECT_FALSE(SingleInstance::acquire(kId, data_, {{}, "/later"}));
        EXPECT_TRUE(pump_until([&] { return seen.size() == 1; }));
        if (held >= 0) {
            ::close(held);
        }
    }
}

// Without a runtime folder the lock lies in the user's own cache folder, never in the shared
// temporary folder, where another user could make the folder first and so keep the program from
// starting.
TEST_F(SingleInstanceLock, WithoutARuntimeFolderTheLockIsInTheUsersCache) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* old_cache = std::getenv("XDG_CACHE_HOME");
    const char* old_home = std::getenv("HOME");
    const std::optional<std::string> cache =
        old_cache ? std::optional<std::string>(old_cache) : std::nullopt;
    const std::optional<std::string> home =
        old_home ? std::optional<std::string>(old_home) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", (root_ / "c").c_str(), 1);
    EXPECT_EQ(orv::platform::instance_lock_folder(kId), root_ / "c" / kId);
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", (root_ / "h").c_str(), 1);
    EXPECT_EQ(orv::platform::instance_lock_folder(kId), root_ / "h" / ".cache" / kId);
    // The cache folder need not exist yet.
    auto taken = SingleInstance::acquire(kId, data_, {});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->path().parent_path(), root_ / "h" / ".cache" / kId);
    EXPECT_FALSE(SingleInstance::acquire(kId, data_, {}));
    taken.reset();
    // A home folder deeper than a socket's path has room for.
    ::setenv("HOME", (root_ / std::string(120, 'd')).c_str(), 1);
    taken = SingleInstance::acquire(kId, data_, {});
    ASSERT_TRUE(taken);
    EXPECT_GT(taken->path().native().size(), 108u);
    EXPECT_FALSE(SingleInstance::acquire(kId, data_, {}));
    taken.reset();
    cache ? ::setenv("XDG_CACHE_HOME", cache->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

// An instance whose queue of peers is full is busy, not gone: a start neither unlinks its
// socket nor takes its place, and says why it ends.
TEST_F(SingleInstanceLock, ABusyInstanceKeepsItsSocket) {
    const int held = socket_at_lock(false);
    ASSERT_EQ(::listen(held, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        queued.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path_.c_str(), &before), 0);
    try {
        SingleInstance::acquire(kId, data_, {}, 300ms);
        FAIL() << "a busy instance's lock was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too busy"), std::string::npos) << e.what();
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    for (const int fd : queued) {
        ::close(fd);
    }
    ::close(held);
}

// A holder that does not answer but lives is never taken from, however long it stays silent
// (a stopped instance, a process of this user's that listens): the start says the program is
// busy and ends, the holder's socket stays, and once a stopped instance goes on, the next start
// is handed over to it.
TEST_F(SingleInstanceLock, ALivingHolderKeepsTheLockWhileItDoesNotAnswer) {
    const auto refused = [&](const std::string& what) {
        SCOPED_TRACE(what);
        struct stat before {};
        EXPECT_EQ(::lstat(path_.c_str(), &before), 0);
        try {
            SingleInstance::acquire(kId, data_, {}, 300ms);
            ADD_FAILURE() << "the lock was taken from a living holder";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("too busy"), std::string::npos) << e.what();
        }
        struct stat after {};
        EXPECT_EQ(::lstat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    };

    const int listening = socket_at_lock(true);
    refused("a process of this user's that listens and never answers");
    ::close(listening);
    ::unlink(path_.c_str());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        auto lock = SingleInstance::acquire(kId, data_, {});
        (void)!::write(ready[1], lock ? "y" : "n", 1);
        for (;;) {
            ::pause();
        }
    }
    char took = 0;
    ASSERT_EQ(::read(ready[0], &took, 1), 1);
    ASSERT_EQ(took, 'y');
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    refused("a stopped instance");
    refused("a stopped instance, asked again");
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    EXPECT_FALSE(SingleInstance::acquire(kId, data_, {{}, "/later"}));
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The running instance keeps its socket where later starts look: removed, or replaced by one
// that nobody listens on, it is bound again, and a later start still hands over.
TEST_F(SingleInstanceLock, TheOwnerRestoresItsSocket) {
    const std::vector<std::pair<std::string, std::function<int()>>> losses = {
        {"removed", [] { return -1; }},
        {"replaced by a dead socket", [&] { return socket_at_lock(false); }},
    };
    for (const auto& [what, replace] : losses) {
        SCOPED_TRACE(what);
        auto first = SingleInstance::acquire(kId, data_, {});
        ASSERT_TRUE(first);
        std::vector<SecondStart> seen;
        first->watch([&](const SecondStart& s) { seen.push_back(s); });
        struct stat st {};
        ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
        const ino_t original = st.st_ino;
        ASSERT_EQ(::unlink(path_.c_str()), 0);
        const int dead = replace();
        const ino_t stand_in = ::lstat(path_.c_str(), &st) == 0 ? st.st_ino : 0;
        ASSERT_TRUE(pump_until([&] {
            return ::lstat(path_.c_str(), &st) == 0 && st.st_ino != original &&
                   st.st_ino != stand_in;
        }));
        EXPECT_FALSE(SingleInstance::acquire(kId, data_, {{}, "/later"}));
        EXPECT_TRUE(pump_until([&] { return seen.size() == 1; }));
        if (dead >= 0) {
            ::close(dead);
        }
    }
}

// A lock folder that is not the user's own is refused with the reason, never used.
TEST_F(SingleInstanceLock, AFolderThatIsNotPrivateIsMadeSoOrRefused) {
    const fs::path folder = path_.parent_path();
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(SingleInstance::acquire(kId, data_, {}));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    fs::remove_all(folder);
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", folder);
    try {
        SingleInstance::acquire(kId, data_, {});
        FAIL() << "a linked folder was used";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not a folder of this user's own"), std::string::npos)
            << e.what();
    }
}

}  // namespace
