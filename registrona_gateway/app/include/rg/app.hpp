#pragma once

// Assembly of the service: device configuration, drivers, store, journal, engine, event hub,
// routes; the start-up sequence that runs before the port opens; and `serve`.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rg/api/rest.hpp"
#include "rg/api/ws.hpp"
#include "rg/driver.hpp"
#include "rg/json.hpp"
#include "rg/port_lister.hpp"
#include "rg/settings.hpp"
#include "rg/vat.hpp"

namespace rg {

class JobEngine;
class JobStore;
class Journal;
class Scheduler;

namespace app {

// A device configuration or assembly that cannot be used; `serve` stops before it listens.
class AssemblyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DeviceConfig {
    VatProfile vat_profile = VatProfile::normal;
    std::vector<DeviceDescriptor> devices;
};

// Inline text (`auto` or JSON) first, then the file, else no devices with a warning.
DeviceConfig load_device_config(const std::filesystem::path& path, const std::string& inline_text,
                                const PortLister& ports);

// The connection map to use for one configured entry (match resolution, hardware identity).
Json resolve_connection(const Json& connection, const std::string& device_id,
                        const PortLister& ports);

// A new driver of the registry's kind for the descriptor's brand. Throws AssemblyError for an
// unknown brand or options the driver cannot read.
std::shared_ptr<Driver> build_driver(const DeviceDescriptor& device);
// The brands of the registry, sorted.
std::vector<std::string> known_brands();

// The assembled service. Create it with `create_app`, run `startup` before the loop serves,
// then `listen`.
class App {
  public:
    App(boost::asio::io_context& io, const Settings& settings, std::unique_ptr<PortLister> ports);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up recovery, identity reads, start-up probes, scheduled guards. Throws on a failure
    // that must stop the start.
    // Drives the loop itself until the sequence ends, so call it before the loop runs.
    void startup();
    // Opens the port; gives the bound port.
    unsigned short listen(const std::string& address, unsigned short port);
    // Stops taking requests and guards, closes event clients.
    void stop_serving();
    // True while a job is with a device (SENDING or PRINTING).
    bool exchange_running() const;
    // Destroys every object bound to the event loop; call before the loop is destroyed.
    void release_loop_objects();

    api::ServiceContext& context() { return ctx_; }
    JobEngine& engine() { return *engine_; }

  private:
    boost::asio::awaitable<void> startup_sequence();

    boost::asio::io_context& io_;
    Settings settings_;
    std::unique_ptr<PortLister> ports_;
    // The exclusive locks on the data folder and on its gateway.lock (which holds the pid),
    // held from before the store opens to the end.
    int data_lock_ = -1;
    int data_lock_file_ = -1;
    std::unique_ptr<JobStore> store_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<JobEngine> engine_;
    std::unique_ptr<api::ConnectionManager> ws_;
    std::unique_ptr<api::HttpServer> http_;
    std::unique_ptr<Scheduler> scheduler_;
    api::ServiceContext ctx_;
};

// Builds the whole service; throws AssemblyError (or the error of logging set-up).
std::unique_ptr<App> create_app(boost::asio::io_context& io, const Settings& settings,
                                std::unique_ptr<PortLister> ports = nullptr);

// The `serve` command: assemble, start up, listen on 0.0.0.0 at the port, run until SIGTERM or
// SIGINT. Gives the exit status.
int serve(const Settings& settings);

}  // namespace app
}  // namespace rg
