#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rg/driver.hpp"
#include "rg/json.hpp"
#include "rg/port_lister.hpp"
#include "rg/transport.hpp"

namespace rg {

struct KnownUsb {
    int vid;
    int pid;
    const char* brand;
    const char* model;
    int baud;
};
// Registers recognised by their USB identifiers alone.
inline constexpr KnownUsb KNOWN_USB[] = {
    {0x1D22, 0x2010, "euro150", "Euro-150TE Flexy (auto)", 38400},
    {0xC1CA, 0xBA70, "k10", "Micra K10 (auto)", 9600},
};
// USB-to-serial adapters behind which a Datecs register is probed: FTDI, ATEN, PL2303, CH340,
// CP210x.
inline constexpr int ADAPTER_VIDS[] = {0x0403, 0x0557, 0x067B, 0x1A86, 0x10C4};

// {"hwid", "usb_serial", "vid_pid", "stable_identity"} of a listed port.
Json hw_identity(const PortInfo& port);

// True when a Datecs register answers the probe frame on the port.
using DatecsProbe = std::function<bool(const std::string& port)>;
bool datecs_probe(const std::string& port, double timeout_s = 4.0, Sleeper sleeper = {});

// The registers found among the listed ports, in the order of the port names. Only ports of
// the adapter vendors are probed, and only when `probe` is true.
std::vector<DeviceDescriptor> detect_devices(const PortLister& lister, bool probe = true,
                                             const DatecsProbe& datecs = {});

// The name of the first port (by name) that the match rule selects, or none.
std::optional<std::string> resolve_match(const PortLister& lister, const Json& match);

// The hardware identity of the port listed under `port` (case ignored), or an empty object.
Json hw_identity_for_port(const PortLister& lister, const std::string& port);

}  // namespace rg
