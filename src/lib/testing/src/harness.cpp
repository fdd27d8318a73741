/*
 * Runs commands through the dispatcher over a FakeHost and turns their callback answers into
 * results a test can wait for. send() dispatches, the responder fills a shared Pending under its
 * mutex, and wait() sleeps until that happens or the limit passes; call() and call_bytes() join
 * the two. The rest prepares surroundings for tests: temporary folders and loopback ports.
 */
#include "orv/lib/testing/harness.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

namespace orv::lib::testing {

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one;
    // getsockname then reads which it was. The socket is closed before returning, so the number is
    // not reserved.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool port_answers(std::uint16_t port) {
    // Not inherited by the programs a test starts while it holds the socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The connection is closed at once, so a server under test sees a client that sends nothing.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

TempAppFolders::TempAppFolders() {
    std::random_device rd;
    // The process id and a random number keep harnesses that run at the same time in separate
    // folders.
    root_ = std::filesystem::temp_directory_path() /
            ("orv_harness_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    paths_.exe_dir = root_ / "bin";
    paths_.resource_dir = root_ / "bin" / "resources";
    paths_.roaming_dir = root_ / "config" / "com.orvanta.desktop";
    paths_.local_dir = root_ / "data" / "com.orvanta.desktop";
    paths_.documents_dir = root_ / "Documents";
    // exe_dir is not in the list because it is the parent of resource_dir and is created along
    // with it.
    for (const auto& p :
         {paths_.resource_dir, paths_.roaming_dir, paths_.local_dir, paths_.documents_dir}) {
        std::filesystem::create_directories(p);
    }
}

TempAppFolders::~TempAppFolders() {
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(root_, ec);
}

// Shared by the caller and the responder, so an answer that comes after wait() gave up still has
// somewhere to go.
struct CommandHarness::Pending {
    std::mutex mu;
    std::condition_variable cv;
    CallResult result;
};

// Members are built in the order the class declares them: the folders before the host that needs
// their paths, and the dispatcher last, as it is handed the others. Reordering the declarations
// would break this.
CommandHarness::CommandHarness(ShellSettings settings)
    : host(folders.paths()),
      gateway(host.paths()),
      dispatcher(CommandContext{host, runtime, gateway, installer, barcode, std::move(settings)}) {
    host.add_window("main");
}

CommandHarness::~CommandHarness() = default;

std::shared_ptr<CommandHarness::Pending> CommandHarness::send(const std::string& name,
                                                              CallPayload payload) {
    auto pending = std::make_shared<Pending>();
    // The lock is not held during the dispatch, so the responder may run before it returns, even
    // on this thread, without deadlock.
    bool found = dispatcher.dispatch(name, std::move(payload), [pending](CommandOutcome out) {
        {
            std::lock_guard lock(pending->mu);
            // Counted rather than set, so a command that answers twice can be noticed.
            pending->result.answers++;
            pending->result.answered = true;
            pending->result.ok = out.ok;
            pending->result.value = std::move(out.value);
            pending->result.error = std::move(out.error);
        }
        pending->cv.notify_all();
    });
    std::lock_guard lock(pending->mu);
    pending->result.found = found;
    return pending;
}

CallResult CommandHarness::wait(const std::shared_ptr<Pending>& pending,
                                std::chrono::milliseconds limit) {
    std::unique_lock lock(pending->mu);
    // An unknown name will get no answer, so the result is returned at once instead of after the
    // full limit.
    if (pending->result.found) {
        pending->cv.wait_for(lock, limit, [&] { return pending->result.answered; });
    }
    return pending->result;
}

CallResult CommandHarness::call(const std::string& name, const Json& args,
                                std::chrono::milliseconds limit) {
    return wait(send(name, args), limit);
}

CallResult CommandHarness::call_bytes(const std::string& name, RawBytes bytes,
                                      std::chrono::milliseconds limit) {
    return wait(send(name, std::move(bytes)), limit);
}

}  // namespace orv::lib::testing
