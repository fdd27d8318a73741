/*
 * Opens a serial port for raw byte traffic at 8N1 without flow control. open_serial_io asks
 * libserialport for the port first and wraps the handle in LibSerialIo; a character device the
 * library does not take goes to TermiosIo, which uses POSIX calls. Both report errors as
 * std::runtime_error, through check on one side and errno_text on the other. Each object owns its
 * handle or descriptor and gives it up in close or, failing that, in its destructor.
 */
#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "rg/serial_transport.hpp"

namespace rg {
namespace {

std::string sp_error_text(sp_return code) {
    if (code == SP_ERR_FAIL) {
        char* msg = sp_last_error_message();
        std::string text = msg ? msg : "unknown error";
        sp_free_error_message(msg);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    switch (code) {
        case SP_ERR_ARG:
            return "Invalid argument";
        case SP_ERR_MEM:
            return "Out of memory";
        case SP_ERR_SUPP:
            return "Operation not supported";
        default:
            return "unknown error";
    }
}

void check(sp_return code) {
    // Only negative codes are errors; zero and above mean success or a byte count, so read and
    // write results can pass through here too.
    if (code < 0) throw std::runtime_error(sp_error_text(code));
}

class LibSerialIo final : public SerialIo {
  public:
    explicit LibSerialIo(sp_port* port) : port_(port) {}
    // Results are ignored because a destructor must not throw; this also runs when open fails
    // halfway.
    ~LibSerialIo() override {
        if (port_) {
            sp_close(port_);
            sp_free_port(port_);
        }
    }

    void open(int baud) {
        check(sp_open(port_, SP_MODE_READ_WRITE));
        opened_ = true;
        check(sp_set_baudrate(port_, baud));
        check(sp_set_bits(port_, 8));
        check(sp_set_parity(port_, SP_PARITY_NONE));
        check(sp_set_stopbits(port_, 1));
        check(sp_set_flowcontrol(port_, SP_FLOWCONTROL_NONE));
    }

    void set_dtr(bool on) override { check(sp_set_dtr(port_, on ? SP_DTR_ON : SP_DTR_OFF)); }
    void set_rts(bool on) override { check(sp_set_rts(port_, on ? SP_RTS_ON : SP_RTS_OFF)); }
    void discard_input() override { check(sp_flush(port_, SP_BUF_INPUT)); }

    void write_all(std::string_view bytes, int timeout_ms) override {
        if (bytes.empty()) return;
        sp_return n =
            sp_blocking_write(port_, bytes.data(), bytes.size(), static_cast<unsigned>(timeout_ms));
        check(n);
        // A time-out shows up as a short count, not as an error code. check has to run first: a
        // negative n cast to size_t would be huge and pass this test.
        if (static_cast<size_t>(n) < bytes.size()) throw std::runtime_error("Write timed out");
        check(sp_drain(port_));
    }

    bool read_byte(char& out, int timeout_ms) override {
        sp_return n = sp_blocking_read(port_, &out, 1, static_cast<unsigned>(timeout_ms));
        check(n);
        return n == 1;
    }

    void close() override {
        if (!port_) return;
        sp_return rc = opened_ ? sp_close(port_) : SP_OK;
        sp_free_port(port_);
        // The pointer is cleared before check may throw, so the destructor does not free the port
        // a second time.
        port_ = nullptr;
        check(rc);
    }

  private:
    sp_port* port_;
    bool opened_ = false;
};

std::string errno_text(int err) { return std::strerror(err); }

speed_t speed_for(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            throw std::runtime_error("Unsupported baud rate: " + std::to_string(baud));
    }
}

class TermiosIo final : public SerialIo {
  public:
    ~TermiosIo() override {
        if (fd_ >= 0) ::close(fd_);
    }

    void open(const std::string& path, int baud) {
        // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK keeps open
        // from waiting for a carrier and makes a full output queue return EAGAIN, which the
        // deadline loop in write_all depends on.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error(errno_text(errno));
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) throw std::runtime_error(errno_text(errno));
        cfmakeraw(&tio);
        // CSIZE is a field of several bits and must be cleared before CS8 is set. CLOCAL makes the
        // line ignore the carrier signal, and CREAD enables reception.
        tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With VMIN and VTIME both at zero a read returns at once; the waiting is done by poll in
        // read_byte.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        speed_t speed = speed_for(baud);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(fd_, TCSANOW, &tio) != 0) throw std::runtime_error(errno_text(errno));
    }

    void set_dtr(bool on) override { set_modem_line(TIOCM_DTR, on); }
    void set_rts(bool on) override { set_modem_line(TIOCM_RTS, on); }

    void discard_input() override {
        if (tcflush(fd_, TCIFLUSH) != 0) throw std::runtime_error(errno_text(errno));
    }

    void write_all(std::string_view bytes, int timeout_ms) override {
        // One deadline covers the whole buffer, not each piece. On a time-out some of the bytes
        // may already have gone out.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error(errno_text(errno));
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw std::runtime_error("Write timed out");
            // The result of poll is not needed, because the next pass tries the write again and
            // checks the time left.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
        if (tcdrain(fd_) != 0 && errno != EINTR) throw std::runtime_error(errno_text(errno));
    }

    bool read_byte(char& out, int timeout_ms) override {
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0) {
            // An interrupted wait counts as no byte yet; SerialTransport::readline calls again
            // until its own deadline.
            if (errno == EINTR) return false;
            throw std::runtime_error(errno_text(errno));
        }
        if (r == 0) return false;
        ssize_t n = ::read(fd_, &out, 1);
        if (n == 1) return true;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
        // A read that is ready but yields nothing means the other end of the line is gone.
        throw std::runtime_error(n == 0 ? std::string("Line hung up") : errno_text(errno));
    }

    void close() override {
        if (fd_ < 0) return;
        int fd = fd_;
        // The field is cleared before the call, since on Linux the descriptor is released even
        // when close reports an error, and a second close could hit a reused number.
        fd_ = -1;
        if (::close(fd) != 0) throw std::runtime_error(errno_text(errno));
    }

  private:
    void set_modem_line(int bit, bool on) {
        if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return;
        // A pseudo-terminal has no modem lines; there is nothing to set.
        if (errno == ENOTTY || errno == EINVAL) return;
        throw std::runtime_error(errno_text(errno));
    }

    int fd_ = -1;
};

bool is_char_device(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

std::unique_ptr<SerialIo> open_serial_io(const std::string& port, int baud) {
    sp_port* handle = nullptr;
    sp_return rc = sp_get_port_by_name(port.c_str(), &handle);
    if (rc != SP_OK) {
        if (is_char_device(port)) {
            auto io = std::make_unique<TermiosIo>();
            io->open(port, baud);
            return io;
        }
        // A path that cannot be examined gets the system's own error text; one that exists but is
        // no character device gets the fixed text below.
        struct stat st {};
        if (::stat(port.c_str(), &st) != 0) throw std::runtime_error(errno_text(errno));
        throw std::runtime_error("Not a serial port");
    }
    // The handle gets its owner before open runs, so a throw in open still frees it.
    auto io = std::make_unique<LibSerialIo>(handle);
    io->open(baud);
    return io;
}

}  // namespace rg
