/*
 * Finds cash registers among the serial ports a PortLister reports, and picks one port by a match
 * rule. Detection walks the ports in name order, settles each by its USB identifiers or else by a
 * probe exchange, and turns hits into descriptors that carry the port's hardware identity.
 * Matching walks the ports in the same order, while the identity lookup keeps the lister's own. No
 * port list is kept between calls; each call asks the lister again.
 */
#include "rg/detect.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "rg/datecs_frame.hpp"
#include "rg/logging.hpp"
#include "rg/serial_transport.hpp"

namespace rg {
namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.transports.detect");
    return logger;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

// Lower-case, zero-padded hex, so 0x1D22 and 0x2010 give "1d22:2010". Rule values are lower-cased
// before they are compared with this text, so the case here must stay. The masks hold each half to
// four digits, which keeps the text within the buffer.
std::string vid_pid_text(const PortInfo& p) {
    if (!p.vid || !p.pid) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x:%04x", *p.vid & 0xFFFF, *p.pid & 0xFFFF);
    return buf;
}

std::vector<PortInfo> sorted_ports(const PortLister& lister) {
    auto ports = lister.list_ports();
    std::stable_sort(ports.begin(), ports.end(),
                     [](const PortInfo& a, const PortInfo& b) { return a.device < b.device; });
    return ports;
}

const KnownUsb* known_usb(const PortInfo& p) {
    for (const auto& k : KNOWN_USB) {
        // An empty optional never equals a number, so a port lacking either identifier matches no
        // entry.
        if (p.vid == k.vid && p.pid == k.pid) return &k;
    }
    return nullptr;
}

bool is_adapter(int vid) {
    return std::find(std::begin(ADAPTER_VIDS), std::end(ADAPTER_VIDS), vid) !=
           std::end(ADAPTER_VIDS);
}

std::string unique_unknown_id(const std::vector<DeviceDescriptor>& found) {
    auto taken = [&](const std::string& id) {
        return std::any_of(found.begin(), found.end(),
                           [&](const DeviceDescriptor& d) { return d.id == id; });
    };
    std::string id = "ismeretlen";
    // Numbering starts at 2: the first device without a hardware description is "ismeretlen", the
    // next "ismeretlen-2".
    for (int n = 2; taken(id); ++n) id = "ismeretlen-" + std::to_string(n);
    return id;
}

DeviceDescriptor found_device(const PortInfo& port, const std::vector<DeviceDescriptor>& found,
                              const std::string& brand, const std::string& model, int baud) {
    Json identity = hw_identity(port);
    DeviceDescriptor d;
    d.id = port.hwid.empty() ? unique_unknown_id(found) : port.hwid;
    d.kind = "cash_register";
    d.brand = brand;
    d.model = model;
    d.connection =
        Json{{"transport", "serial"}, {"port", port.device}, {"baud", baud}, {"detected", true}};
    if (brand == "euro150") d.connection["usb_serial"] = port.serial_number.value_or("");
    // Copied last, so on a shared key such as "usb_serial" the identity's value is the one that
    // stays.
    for (auto it = identity.begin(); it != identity.end(); ++it) d.connection[it.key()] = *it;
    return d;
}

// A missing key, a non-string value and a blank string all come back as "", which resolve_match
// reads as "criterion not given".
std::string match_value(const Json& match, const char* key) {
    if (!match.is_object()) return "";
    auto it = match.find(key);
    if (it == match.end() || !it->is_string()) return "";
    return lower(trim(it->get<std::string>()));
}

}  // namespace

Json hw_identity(const PortInfo& port) {
    const bool has_serial = port.serial_number.has_value() && !port.serial_number->empty();
    return Json{{"hwid", port.hwid},
                {"usb_serial", port.serial_number.value_or("")},
                {"vid_pid", vid_pid_text(port)},
                {"stable_identity", has_serial}};
}

bool datecs_probe(const std::string& port, double timeout_s, Sleeper sleeper) {
    try {
        SerialTransport transport(SerialSettings{.port = port, .baud = 9600}, std::move(sleeper));
        // Opens the port here and closes it on every way out; declared after the transport so that
        // it is destroyed first, while the transport still exists.
        TransportScope scope(transport);
        transport.send(datecs::probe_frame());
        auto line = transport.readline(datecs::EOL, timeout_s);
        const std::string prefix = std::string(datecs::ID_FIELD) + "|";
        // rfind from position 0 tests only the start of the line. Silence until the timeout leaves
        // no line and counts as "no register".
        return line && line->rfind(prefix, 0) == 0;
    } catch (const TransportError&) {
        return false;
    }
}

std::vector<DeviceDescriptor> detect_devices(const PortLister& lister, bool probe,
                                             const DatecsProbe& datecs) {
    std::vector<DeviceDescriptor> found;
    for (const auto& port : sorted_ports(lister)) {
        if (!port.vid) continue;
        // Checked before the probe flag, so known registers are reported without any bytes being
        // sent to them, even when probing is off.
        if (const KnownUsb* k = known_usb(port)) {
            found.push_back(found_device(port, found, k->brand, k->model, k->baud));
            continue;
        }
        if (!probe || !is_adapter(*port.vid)) continue;
        log().info("detect.datecs_probe", Json{{"port", port.device}, {"hwid", port.hwid}});
        // A probe passed by the caller replaces the real serial exchange.
        bool yes = datecs ? datecs(port.device) : datecs_probe(port.device);
        if (yes)
            found.push_back(found_device(port, found, "datecs", "Datecs DP-25EU (auto)", 9600));
    }
    Json names = Json::array();
    for (const auto& d : found)
        names.push_back(d.brand + "@" + d.connection["port"].get<std::string>());
    log().info("detect.done", Json{{"talalt", names}});
    return found;
}

// Only the strongest criterion given is used: usb_serial, then vid_pid, then hwid_contains. With
// both a serial and a vid_pid in the rule, a port whose vid_pid fits but whose serial differs is
// not selected; there is no falling back to the weaker one.
std::optional<std::string> resolve_match(const PortLister& lister, const Json& match) {
    const std::string serial = match_value(match, "usb_serial");
    const std::string vid_pid = match_value(match, "vid_pid");
    const std::string hwid = match_value(match, "hwid_contains");
    for (const auto& port : sorted_ports(lister)) {
        if (!serial.empty()) {
            if (port.serial_number && lower(trim(*port.serial_number)) == serial)
                return port.device;
        } else if (!vid_pid.empty()) {
            if (port.vid && port.pid && vid_pid_text(port) == vid_pid) return port.device;
        } else if (!hwid.empty()) {
            if (lower(port.hwid).find(hwid) != std::string::npos) return port.device;
        } else {
            // A rule with no usable criterion selects nothing, rather than the first port.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Json hw_identity_for_port(const PortLister& lister, const std::string& port) {
    const std::string want = lower(port);
    for (const auto& p : lister.list_ports()) {
        if (lower(p.device) == want) return hw_identity(p);
    }
    return Json::object();
}

}  // namespace rg
