#pragma once

// The framework operations the page uses besides the program's commands: opening links,
// Documents-only file writes, dialogs, process restart and exit, and the signed updater.

#include <functional>
#include <memory>

#include "orv/platform/gtk_host.hpp"
#include "orv/platform/updater.hpp"

namespace orv::platform {

struct FrameworkSettings {
    std::string version;
    UpdaterSettings updater;
    // Replaces opening in the desktop's default handler (tests record instead).
    std::function<void(const std::string&)> open_external;
};

// Registers the operations on the host. The returned object must outlive the host's loop.
class FrameworkPlugins {
  public:
    FrameworkPlugins(GtkHost& host, FrameworkSettings settings);
    ~FrameworkPlugins();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace orv::platform
