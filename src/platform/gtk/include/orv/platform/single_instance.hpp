#pragma once

// One running instance per user and data folder. The first start listens on a Unix socket in a
// folder of the user's own (owner-only, in the runtime folder); a second start of the same user
// hands its arguments and working folder over through it, waits for the running instance to
// confirm, and ends. Processes of another user are never handed anything nor taken from. A
// holder of the socket's place that does not answer is taken from only once the process that
// listens there has ended: a living one (stopped, say) keeps the lock, and the start ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

struct SecondStart {
    std::vector<std::string> args;
    std::string cwd;
};

// The folder that holds the lock: `$XDG_RUNTIME_DIR/<identifier>`, or without a runtime folder
// (none named, or the one named is missing) the user's cache folder `$XDG_CACHE_HOME/<identifier>`
// (`$HOME/.cache/<identifier>`), which no other user can make first.
std::filesystem::path instance_lock_folder(const std::string& identifier);

class SingleInstance {
  public:
    // Returns nullptr when another instance of this user runs; the hand-over has then been made
    // and confirmed. Throws std::runtime_error with the reason when the lock can be neither
    // taken nor handed over (the folder is not the user's own, or the running instance stays too
    // busy to take the start, or does not answer while it lives). `answer_limit` bounds the wait
    // for the running instance. The
    // running instance keeps its socket in place: removed or replaced by a dead one, it binds
    // again.
    static std::unique_ptr<SingleInstance> acquire(
        const std::string& identifier, const std::string& data_dir, const SecondStart& mine,
        std::chrono::milliseconds answer_limit = std::chrono::seconds(5));
    ~SingleInstance();
    // Later starts reach `on_second` on the window thread's main loop. The hand-overs are taken
    // on a thread of their own, so a peer that connects and says nothing holds up nobody.
    void watch(std::function<void(const SecondStart&)> on_second);

    // Where the lock is.
    const std::filesystem::path& path() const;

    struct Impl;

  private:
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::platform
