/*
 * Answers whether a TCP connection can be opened before one shared deadline. tcp_reachable
 * resolves the name on a detached thread, waits for it through a mutex and condition variable,
 * then hands the resolved addresses in list order to connect_one, which starts a non-blocking
 * connect and polls for its outcome. The deadline is fixed at entry, so slow resolution eats into
 * the time left for connecting.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "internal.hpp"

namespace orv::stacks::detail {
namespace {

// Name resolution cannot be cancelled, so it runs on a thread of its own that the caller may
// stop waiting for; the shared record outlives whichever side ends last.
struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    addrinfo* list = nullptr;
    ~Lookup() {
        if (list) freeaddrinfo(list);
    }
};

bool connect_one(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
    const int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) return false;
    bool ok = false;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so less than 1 ms left counts as expired. Stopping here
            // also keeps a negative value, which poll takes as no limit at all, from reaching it.
            if (left.count() <= 0) break;
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                // A failed connect makes the socket ready too, so readiness alone proves nothing:
                // SO_ERROR must read 0 for the connection to count as open.
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
            break;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool tcp_reachable(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto lookup = std::make_shared<Lookup>();
    // host and port are captured by value because the thread can outlive this call and the
    // caller's string.
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = AF_UNSPEC;
        addrinfo* res = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0) res = nullptr;
        std::lock_guard lock(lookup->m);
        lookup->list = res;
        lookup->done = true;
        lookup->cv.notify_all();
    }).detach();
    std::unique_lock lock(lookup->m);
    if (!lookup->cv.wait_until(lock, deadline, [&] { return lookup->done; })) return false;
    for (const addrinfo* ai = lookup->list; ai; ai = ai->ai_next) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (connect_one(ai, deadline)) return true;
    }
    return false;
}

}  // namespace orv::stacks::detail
