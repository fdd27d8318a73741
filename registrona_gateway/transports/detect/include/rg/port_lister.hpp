#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rg {

// One serial port as the operating system lists it.
struct PortInfo {
    std::string device;       // COM name or device path
    std::string description;  // the library's human-readable name
    std::string hwid;         // hardware description; "" when the port has none
    std::optional<int> vid;   // USB vendor id, none for ports that are not USB
    std::optional<int> pid;
    std::optional<std::string> serial_number;
};

// Lists the serial ports; detection and matching see ports only through it.
class PortLister {
  public:
    virtual ~PortLister() = default;
    virtual std::vector<PortInfo> list_ports() const = 0;
};

// The system's ports through libserialport. A USB port's hardware description reads
// "USB VID:PID=1D22:2010 SER=<serial> LOCATION=<bus>-<address>" (SER only when the device has a
// serial number); a Bluetooth port's "BTHENUM MAC=<address>"; others have none.
class SystemPortLister final : public PortLister {
  public:
    std::vector<PortInfo> list_ports() const override;
};

// A fixed list, for tests and tools.
class FixedPortLister final : public PortLister {
  public:
    explicit FixedPortLister(std::vector<PortInfo> ports) : ports_(std::move(ports)) {}
    std::vector<PortInfo> list_ports() const override { return ports_; }

  private:
    std::vector<PortInfo> ports_;
};

}  // namespace rg
