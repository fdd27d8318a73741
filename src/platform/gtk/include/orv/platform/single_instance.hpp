#pragma once

// One running instance per user and data folder. The first start owns an abstract Unix socket
// named after the identifier, the user and the data folder; a second start hands its arguments
// and working folder over through it and ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

struct SecondStart {
    std::vector<std::string> args;
    std::string cwd;
};

class SingleInstance {
  public:
    // Returns nullptr when another instance runs; the hand-over has then been made.
    static std::unique_ptr<SingleInstance> acquire(const std::string& identifier,
                                                   const std::string& data_dir,
                                                   const SecondStart& mine);
    ~SingleInstance();
    // Watches for later starts on the window thread's main loop.
    void watch(std::function<void(const SecondStart&)> on_second);

    struct Impl;

  private:
    explicit SingleInstance(int fd);
    int fd_ = -1;
    unsigned watch_id_ = 0;
    std::function<void(const SecondStart&)> on_second_;
};

}  // namespace orv::platform
