#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fakereg {

using Bytes = std::string;
using Millis = std::chrono::milliseconds;

// One step of the register's reaction to a request.
struct Action {
    enum class Kind { Send, Pause, Drop, Device, DeviceMuted };
    Kind kind = Kind::Send;
    Bytes bytes;
    Millis pause{0};

    static Action send(Bytes bytes) { return {Kind::Send, std::move(bytes), Millis{0}}; }
    static Action pause_for(Millis ms) { return {Kind::Pause, {}, ms}; }
    // Ends the line: the TCP connection is closed, a pseudo-terminal's master side goes away.
    static Action drop() { return {Kind::Drop, {}, Millis{0}}; }
    // The emulator handles the request as usual, here: with its answer sent, or acting on it
    // but never answering (a register that printed and then lost its line).
    static Action device() { return {Kind::Device, {}, Millis{0}}; }
    static Action device_muted() { return {Kind::DeviceMuted, {}, Millis{0}}; }
};
// An empty list is silence.
using Actions = std::vector<Action>;

// A wire-protocol emulator: how requests end, and how the register answers one.
// Called on the line's thread only.
class Device {
  public:
    virtual ~Device() = default;
    virtual std::string terminator() const = 0;
    // `request` comes without its terminator.
    virtual Actions answer(const Bytes& request) = 0;
};

// A device that echoes nothing; every answer comes from the script.
class ScriptOnly final : public Device {
  public:
    explicit ScriptOnly(std::string terminator) : terminator_(std::move(terminator)) {}
    std::string terminator() const override { return terminator_; }
    Actions answer(const Bytes&) override { return {}; }

  private:
    std::string terminator_;
};

enum class LineKind { Tcp, Pty };

// A fake register on one line. Requests are split at the device's terminator; a scripted rule
// that fits a request is used (and used up) instead of the device's own answer, so a test can
// make any one exchange go silent, stray, slow or dropped while the emulator plays the rest.
class FakeRegister {
  public:
    using Matcher = std::function<bool(const Bytes& request)>;

    FakeRegister(LineKind kind, std::shared_ptr<Device> device);
    ~FakeRegister();
    FakeRegister(const FakeRegister&) = delete;
    FakeRegister& operator=(const FakeRegister&) = delete;

    LineKind kind() const { return kind_; }
    // TCP: the loopback port. Pty: the slave device path.
    int tcp_port() const { return tcp_port_; }
    const std::string& pty_path() const { return pty_path_; }
    // A connection block for the gateway's transport factory ({"transport": "tcp", "host",
    // "port"} or {"transport": "serial", "port", "baud"}).
    nlohmann::ordered_json connection(int baud = 9600) const;

    // The next `times` requests that fit `match` get `actions` instead of the device's answer.
    void on(Matcher match, Actions actions, int times = 1);
    void on_contains(std::string needle, Actions actions, int times = 1);
    // Every later request is met with silence until cleared.
    void go_silent(bool silent = true);
    // Bytes sent now, unasked (with no request, e.g. a late answer left in the line).
    void push(Bytes bytes);

    std::vector<Bytes> requests() const;
    Bytes received() const;
    // TCP connections accepted so far.
    int connections() const;
    // Waits until at least `n` requests arrived; false at the limit.
    bool wait_requests(std::size_t n, Millis limit = Millis{5000}) const;
    // Pseudo-terminal lines: waits until at least `n` bytes wait unread on the station's side
    // of the line (what `push` sent has reached the line's queue).
    bool wait_line_holds(std::size_t n, Millis limit = Millis{5000}) const;
    void clear_records();

  private:
    struct Rule {
        Matcher match;
        Actions actions;
        int times;
    };
    void run();
    void handle_bytes(const char* data, std::size_t n);
    void perform(const Actions& actions, const Bytes& request);
    bool write_all(const Bytes& bytes);
    void drop_line();
    bool wait_wake(int timeout_ms);
    int line_fd() const;

    LineKind kind_;
    std::shared_ptr<Device> device_;
    int tcp_port_ = 0;
    std::string pty_path_;
    int listen_fd_ = -1;
    int client_fd_ = -1;
    int master_fd_ = -1;
    int slave_keep_fd_ = -1;
    int wake_[2] = {-1, -1};
    bool stopping_ = false;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<Rule> rules_;
    std::deque<Bytes> pushes_;
    bool silent_ = false;
    Bytes pending_;
    std::vector<Bytes> requests_;
    Bytes received_;
    int connections_ = 0;
    std::thread thread_;
};

// The fields of a request between `separator`s, empty ones included.
std::vector<std::string> split_fields(const std::string& text, char separator);

// A loopback TCP port where no register listens: a register that is switched off.
int closed_tcp_port();

}  // namespace fakereg
