#pragma once

// Shared by the register driver tests: a device record, real transports that do not wait
// between open attempts, a progress recorder, a recording sleeper, a log capture and a counter
// store.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "rg/driver.hpp"
#include "rg/logging.hpp"
#include "rg/transport.hpp"
#include "rg/transport_factory.hpp"

namespace drivertest {

inline rg::DeviceDescriptor device(std::string id, std::string brand, rg::Json connection,
                                   rg::Json options) {
    rg::DeviceDescriptor d;
    d.id = std::move(id);
    d.brand = std::move(brand);
    d.connection = std::move(connection);
    d.options = std::move(options);
    return d;
}

// Real transports with no waiting between open attempts.
inline rg::TransportFactory quick_factory() {
    return [](const rg::Json& c, const rg::TransportOptions& o) {
        auto opts = o;
        opts.sleeper = [](double) {};
        return rg::build_transport(c, opts);
    };
}

// Every state a driver reported, in order.
struct Progress {
    std::mutex mu;
    std::vector<std::string> calls;
    rg::ProgressCallback cb() {
        return [this](const std::string& s) {
            std::lock_guard lock(mu);
            calls.push_back(s);
        };
    }
};

// Records every pause instead of waiting; `hook` runs after recording (on the caller's thread).
struct Pauses {
    std::mutex mu;
    std::vector<double> seconds;
    std::function<void(double, std::size_t)> hook;
    rg::Sleeper sleeper() {
        return [this](double s) {
            std::size_t n;
            {
                std::lock_guard lock(mu);
                seconds.push_back(s);
                n = seconds.size();
            }
            if (hook) hook(s, n);
        };
    }
    std::vector<double> taken() {
        std::lock_guard lock(mu);
        return seconds;
    }
};

// The gateway's JSON log lines while alive.
struct LogCapture {
    std::mutex mu;
    std::vector<rg::Json> lines;
    LogCapture() {
        rg::logging::setup_logging("DEBUG", "json", [this](std::string_view line) {
            std::lock_guard lock(mu);
            lines.push_back(rg::Json::parse(line));
        });
    }
    ~LogCapture() { rg::logging::reset_logging(); }
    // Lines whose message is `event`.
    std::vector<rg::Json> events(const std::string& event) {
        std::lock_guard lock(mu);
        std::vector<rg::Json> out;
        for (const auto& l : lines) {
            if (l.value("message", "") == event) out.push_back(l);
        }
        return out;
    }
};

struct MemoryCounters final : rg::CounterStore {
    std::mutex mu;
    std::map<std::string, std::int64_t> values;
    std::int64_t counter_get(const std::string& device, const std::string& key,
                             std::int64_t def) override {
        std::lock_guard lock(mu);
        auto it = values.find(device + "/" + key);
        return it == values.end() ? def : it->second;
    }
    void counter_set(const std::string& device, const std::string& key, std::int64_t v) override {
        std::lock_guard lock(mu);
        values[device + "/" + key] = v;
    }
};

}  // namespace drivertest
