// Black-box tests of the orvanta program under a display: the main window, the single-instance
// lock, a clean exit when the window is closed or a termination signal comes, and no gateway
// left behind however the program ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orv/lib/testing/harness.hpp"

// Xlib's macros clash with the test framework's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orv::lib::testing::port_answers;

namespace {

// Limits for a loaded two-core machine: the sanitized program starts a web view (and a sanitized
// gateway) beside other tests. Every wait ends as soon as what it waits for happened.
constexpr auto kStartLimit = 120s;
constexpr auto kEndLimit = 60s;

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Program {
  public:
    explicit Program(const fs::path& home) : home_(home) {}

    pid_t start(const std::string& log_name) {
        log_ = home_ / log_name;
        const pid_t pid = fork();
        if (pid == 0) {
            // If the test process dies (a failed assertion, a crash), the program must not live
            // on holding the test runner's output open until its time limit.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("HOME", home_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            setenv("ORVANTA_LOG", "debug", 1);
            setenv("GATEWAY_MOCK", "1", 1);
            setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
            FILE* f = std::freopen(log_.c_str(), "w", stderr);
            (void)f;
            const char* bin = std::getenv("ORVANTA_BIN");
            execl(bin, bin, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    std::string log() const { return read_file(log_); }
    const fs::path& home() const { return home_; }

  private:
    fs::path home_;
    fs::path log_;
};

std::optional<int> wait_exit(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

template <class Pred>
bool eventually(Pred pred, std::chrono::seconds limit = kStartLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct Geometry {
    int x, y, width, height;
};

// Other tests share the display, so a window met in the tree walk may be gone by the time its
// properties are read. Xlib's default handler ends the process on that; here the call simply
// fails and the walk goes on.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

class X11 {
  public:
    X11() : d_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_error); }
    ~X11() {
        if (d_) {
            XCloseDisplay(d_);
        }
    }
    bool ok() const { return d_ != nullptr; }

    // The top-level window of the given process whose title is `title`.
    std::optional<Window> find(pid_t pid, const std::string& title) {
        return find_in(DefaultRootWindow(d_), pid, title);
    }

    Geometry geometry(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(d_, w, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }
    Geometry screen() {
        return {0, 0, DisplayWidth(d_, DefaultScreen(d_)), DisplayHeight(d_, DefaultScreen(d_))};
    }

    void request_close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, w, False, NoEventMask, &ev);
        XFlush(d_);
    }

  private:
    std::optional<Window> find_in(Window w, pid_t pid, const std::string& title) {
        if (window_pid(w) == pid) {
            char* name = nullptr;
            if (XFetchName(d_, w, &name) && name) {
                const bool match = title == name;
                XFree(name);
                if (match) {
                    return w;
                }
            }
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, w, &root, &parent, &children, &n)) {
            return std::nullopt;
        }
        std::optional<Window> found;
        for (unsigned i = 0; i < n && !found; ++i) {
            found = find_in(children[i], pid, title);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }
    long window_pid(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
            data && n == 1) {
            pid = *reinterpret_cast<long*>(data);
        }
        if (data) {
            XFree(data);
        }
        return pid;
    }
    Display* d_;
};

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("orv-app-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(home_);
        ASSERT_NE(std::getenv("ORVANTA_BIN"), nullptr);
        ASSERT_TRUE(x_.ok()) << "needs a display";
    }
    void TearDown() override {
        if (pid_ > 0 && !wait_exit(pid_, 0s)) {
            kill(pid_, SIGKILL);
            wait_exit(pid_, kEndLimit);
        }
        fs::remove_all(home_);
    }
    fs::path home_;
    X11 x_;
    pid_t pid_ = -1;
};

TEST_F(AppTest, MainWindowSecondInstanceAndClose) {
    Program first(home_);
    pid_ = first.start("first.log");
    ASSERT_TRUE(eventually([&] {
        return first.log().find("page loaded in main: orvanta://app/") != std::string::npos;
    })) << first.log();
    std::optional<Window> w;
    ASSERT_TRUE(eventually([&] { return (w = x_.find(pid_, "Orvanta")).has_value(); }));

    // 1200 x 1000, centred on its monitor by the setup step.
    const Geometry screen = x_.screen();
    ASSERT_TRUE(eventually(
        [&] {
            const Geometry g = x_.geometry(*w);
            return g.width == 1200 && g.height == 1000 &&
                   g.x == std::max(0, (screen.width - 1200) / 2) &&
                   g.y == std::max(0, (screen.height - 1000) / 2);
        },
        kEndLimit))
        << x_.geometry(*w).x << "," << x_.geometry(*w).y << " " << x_.geometry(*w).width << "x"
        << x_.geometry(*w).height;

    // A second start hands over and ends with 0; the first keeps running.
    Program second(home_);
    const pid_t pid2 = second.start("second.log");
    const auto code2 = wait_exit(pid2, kStartLimit);
    ASSERT_TRUE(code2.has_value());
    EXPECT_EQ(*code2, 0) << second.log();
    EXPECT_FALSE(x_.find(pid2, "Orvanta").has_value());
    EXPECT_FALSE(wait_exit(pid_, 1s).has_value());

    // Closing the window ends the program with 0.
    x_.request_close(*w);
    const auto code = wait_exit(pid_, kEndLimit);
    pid_ = -1;
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << first.log();
}

constexpr std::uint16_t kGatewayPort = 8780;

// The gateway processes running from the copy that the program under `home` started, not yet
// ended (a zombie has ended; it only waits for its reaper).
std::vector<pid_t> gateways_under(const fs::path& home) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_ec;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", link_ec);
        // A copy replaced under a running process reads "... (deleted)".
        if (link_ec || exe.string().rfind(home.string(), 0) != 0 ||
            exe.filename().string().rfind("registrona-gateway-linux-x64", 0) != 0) {
            continue;
        }
        const std::string stat = read_file(entry.path() / "stat");
        const auto paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z') {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// Port 8780 is fixed in the program, and other programs on this machine may use it: each test
// runs in a network namespace of its own, so the port it looks at is its program's alone.
bool own_loopback() {
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (fd >= 0) ::close(fd);
    return up;
}

// The program with its gateway, ended in the ways a station's program ends.
class ProgramEnd : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!own_loopback() && port_answers(kGatewayPort)) {
            GTEST_SKIP() << "no network namespace here, and port 8780 is taken on this machine";
        }
        // A gateway left behind is handed to this process, which then ends it at tear-down.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        for (const pid_t pid : gateways_under(home_)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        AppTest::TearDown();
    }

    // Starts the program and waits until its gateway serves; answers the gateway's pid.
    pid_t start_with_gateway(Program& program, const std::string& log_name) {
        pid_ = program.start(log_name);
        std::vector<pid_t> gateways;
        // The sanitized gateway can take long to serve on a busy machine.
        EXPECT_TRUE(eventually(
            [&] {
                gateways = gateways_under(home_);
                return gateways.size() == 1 && port_answers(kGatewayPort);
            },
            kStartLimit))
            << program.log();
        return gateways.empty() ? -1 : gateways.front();
    }

    // Waits until no gateway of the program runs and nothing listens on its port; reaps the
    // gateway when it came to this process.
    ::testing::AssertionResult gateway_gone(pid_t gateway, std::chrono::seconds limit) {
        const bool gone = eventually(
            [&] {
                ::waitpid(gateway, nullptr, WNOHANG);
                return gateways_under(home_).empty() && !port_answers(kGatewayPort);
            },
            limit);
        if (gone) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << gateways_under(home_).size() << " gateway process(es) left, port 8780 "
               << (port_answers(kGatewayPort) ? "still served" : "free");
    }
};

class TerminationSignal : public ProgramEnd, public ::testing::WithParamInterface<int> {};

// A logout, a shutdown, Ctrl-C or `timeout` end the program through its final exit: the gateway
// is stopped and the program ends with 0.
TEST_P(TerminationSignal, EndsTheProgramAndItsGateway) {
    Program program(home_);
    const pid_t gateway = start_with_gateway(program, "first.log");
    ASSERT_GT(gateway, 0);
    ASSERT_TRUE(eventually([&] {
        return program.log().find("page loaded in main: orvanta://app/") != std::string::npos;
    }));

    ASSERT_EQ(::kill(pid_, GetParam()), 0);
    const auto code = wait_exit(pid_, kEndLimit);
    ASSERT_TRUE(code.has_value()) << "the program did not end\n" << program.log();
    pid_ = -1;
    EXPECT_EQ(*code, 0) << program.log();
    // Nothing is left that would make the next start find the port taken.
    EXPECT_TRUE(gateway_gone(gateway, 0s));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Killed without any exit work (SIGKILL, a crash): the gateway still ends on its own, soon.
TEST_F(ProgramEnd, AKilledProgramTakesItsGatewayAlong) {
    Program program(home_);
    const pid_t gateway = start_with_gateway(program, "killed.log");
    ASSERT_GT(gateway, 0);
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    ASSERT_TRUE(wait_exit(pid_, kEndLimit).has_value());
    pid_ = -1;
    EXPECT_TRUE(gateway_gone(gateway, kEndLimit));
}

// A program that stands still for a while (stopped, in a debugger, swapping) keeps its lock: a
// start meanwhile says the program is busy and ends without a window or a gateway of its own,
// and once the first goes on, the next start is handed over to it.
TEST_F(ProgramEnd, AStoppedProgramKeepsItsLockAndALaterStartEnds) {
    Program first(home_);
    const pid_t gateway = start_with_gateway(first, "first.log");
    ASSERT_GT(gateway, 0);
    ASSERT_TRUE(eventually([&] {
        return first.log().find("page loaded in main: orvanta://app/") != std::string::npos;
    }));
    ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
    Program second(home_);
    const pid_t pid2 = second.start("second.log");
    const auto code2 = wait_exit(pid2, kStartLimit);
    ::kill(pid_, SIGCONT);
    ASSERT_TRUE(code2.has_value()) << second.log();
    EXPECT_EQ(*code2, 1) << second.log();
    EXPECT_NE(second.log().find("too busy"), std::string::npos) << second.log();
    EXPECT_EQ(gateways_under(home_), std::vector<pid_t>{gateway});

    Program third(home_);
    const pid_t pid3 = third.start("third.log");
    const auto code3 = wait_exit(pid3, kStartLimit);
    ASSERT_TRUE(code3.has_value());
    EXPECT_EQ(*code3, 0) << third.log();
    EXPECT_FALSE(wait_exit(pid_, 0s).has_value());
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    const auto code = wait_exit(pid_, kEndLimit);
    ASSERT_TRUE(code.has_value()) << first.log();
    pid_ = -1;
    EXPECT_EQ(*code, 0) << first.log();
    EXPECT_TRUE(gateway_gone(gateway, kEndLimit));
}

}  // namespace
