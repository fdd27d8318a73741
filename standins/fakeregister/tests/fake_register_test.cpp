/*
 * Runs FakeRegister against real file descriptors, once over a loopback TCP socket and once over a
 * pseudo-terminal. The parameterised tests open the line through open_line, write raw requests and
 * compare both the bytes that come back and what the register recorded. Echo makes device answers
 * easy to tell from scripted or pushed ones. The last test uses ScriptOnly and looks at the
 * connection count and the connection blocks.
 */
#include "fakereg/fake_register.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace fakereg;

// Prefixes each answer with "re:", so a test can see which request reached the device.
class Echo final : public Device {
  public:
    std::string terminator() const override { return "\n"; }
    Actions answer(const Bytes& request) override { return {Action::send("re:" + request + "\n")}; }
};

int connect_tcp(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// Raw mode is needed because the terminal layer would otherwise echo input, translate line ends
// and hold bytes back until a line is complete. O_NOCTTY keeps the pty from becoming the
// controlling terminal of the test process.
int open_pty(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until `want` bytes came, the peer closed or 2 s passed.
std::string read_some(int fd, std::size_t want) {
    std::string out;
    while (out.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero is an orderly close, as on TCP; a pty whose other end has closed can give an error
        // instead, so both end the loop.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

class FakeRegisterLines : public ::testing::TestWithParam<LineKind> {
  protected:
    int open_line(FakeRegister& reg) {
        return reg.kind() == LineKind::Tcp ? connect_tcp(reg.tcp_port()) : open_pty(reg.pty_path());
    }
};

TEST_P(FakeRegisterLines, RecordsRequestsAndPlaysDeviceAndScript) {
    FakeRegister reg(GetParam(), std::make_shared<Echo>());
    int fd = open_line(reg);
    reg.on_contains("B", {Action::send("stray\n"), Action::send("scripted\n")});
    // Three requests in one write, so the register has to split them at the terminator itself.
    std::string out = "A\nB\nC\n";
    ASSERT_EQ(::write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
    // The script replaces the device's answer for B, so no "re:B" may appear between the two
    // echoes.
    std::string want = "re:A\nstray\nscripted\nre:C\n";
    EXPECT_EQ(read_some(fd, want.size()), want);
    // Requests are recorded without their terminator, while received() keeps the raw bytes.
    EXPECT_EQ(reg.requests(), (std::vector<Bytes>{"A", "B", "C"}));
    EXPECT_EQ(reg.received(), out);
    ::close(fd);
}

TEST_P(FakeRegisterLines, SilenceAndPushedBytes) {
    FakeRegister reg(GetParam(), std::make_shared<Echo>());
    int fd = open_line(reg);
    reg.go_silent();
    ASSERT_EQ(::write(fd, "X\n", 2), 2);
    // Waiting until X is recorded makes sure it was handled in silence before the push. An echo
    // "re:X\n" would come first and fail the comparison.
    ASSERT_TRUE(reg.wait_requests(1));
    reg.push("late\n");
    EXPECT_EQ(read_some(fd, 5), "late\n");
    ::close(fd);
}

TEST_P(FakeRegisterLines, DropEndsTheLine) {
    FakeRegister reg(GetParam(), std::make_shared<Echo>());
    int fd = open_line(reg);
    reg.on_contains("X", {Action::send("half"), Action::drop()});
    ASSERT_EQ(::write(fd, "X\n", 2), 2);
    // Asks for more than the four bytes expected, so that anything sent after "half" would show up
    // too.
    EXPECT_EQ(read_some(fd, 100), "half");
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Lines, FakeRegisterLines, ::testing::Values(LineKind::Tcp, LineKind::Pty),
                         [](const auto& info) {
                             return info.param == LineKind::Tcp ? std::string("Tcp")
                                                                : std::string("Pty");
                         });

TEST(FakeRegister, CountsConnectionsAndGivesConnectionBlocks) {
    FakeRegister tcp(LineKind::Tcp, std::make_shared<ScriptOnly>("\r\n"));
    EXPECT_EQ(tcp.connection()["transport"], "tcp");
    EXPECT_EQ(tcp.connection()["port"], tcp.tcp_port());
    int a = connect_tcp(tcp.tcp_port());
    ::write(a, "1\r\n", 3);
    // The first request must be recorded before the second client connects, so the two connections
    // arrive one after the other.
    ASSERT_TRUE(tcp.wait_requests(1));
    int b = connect_tcp(tcp.tcp_port());
    ::write(b, "2\r\n", 3);
    ASSERT_TRUE(tcp.wait_requests(2));
    EXPECT_EQ(tcp.connections(), 2);
    ::close(a);
    ::close(b);

    FakeRegister pty(LineKind::Pty, std::make_shared<ScriptOnly>("\n"));
    // The argument is the baud rate, which must come back unchanged in the serial block.
    auto block = pty.connection(38400);
    EXPECT_EQ(block["transport"], "serial");
    EXPECT_EQ(block["port"], pty.pty_path());
    EXPECT_EQ(block["baud"], 38400);
}

}  // namespace
