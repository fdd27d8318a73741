/*
 * Reads the system's serial ports through libserialport and copies what it finds into PortInfo
 * values. A port's transport type decides which identity fields are asked for and how its hardware
 * description is put together.
 */
#include "rg/port_lister.hpp"

#include <libserialport.h>

#include <cstdio>

namespace rg {

std::vector<PortInfo> SystemPortLister::list_ports() const {
    std::vector<PortInfo> out;
    sp_port** ports = nullptr;
    // A failed listing looks the same to callers as a machine without ports: an empty list.
    if (sp_list_ports(&ports) != SP_OK) return out;
    // The library ends the array with a null pointer.
    for (int i = 0; ports[i]; ++i) {
        sp_port* p = ports[i];
        PortInfo info;
        info.device = sp_get_port_name(p);
        if (const char* d = sp_get_port_description(p)) info.description = d;
        auto transport = sp_get_port_transport(p);
        if (transport == SP_TRANSPORT_USB) {
            int vid = 0, pid = 0, bus = 0, address = 0;
            char buf[64];
            std::string hwid = "USB";
            // Both identifiers are set together or not at all; without them detect_devices passes
            // over the port.
            if (sp_get_port_usb_vid_pid(p, &vid, &pid) == SP_OK) {
                info.vid = vid;
                info.pid = pid;
                std::snprintf(buf, sizeof buf, " VID:PID=%04X:%04X", vid & 0xFFFF, pid & 0xFFFF);
                hwid += buf;
            }
            if (const char* s = sp_get_port_usb_serial(p); s && *s) {
                info.serial_number = s;
                hwid += std::string(" SER=") + s;
            }
            if (sp_get_port_usb_bus_address(p, &bus, &address) == SP_OK) {
                std::snprintf(buf, sizeof buf, " LOCATION=%d-%d", bus, address);
                hwid += buf;
            }
            info.hwid = hwid;
        } else if (transport == SP_TRANSPORT_BLUETOOTH) {
            if (const char* mac = sp_get_port_bluetooth_address(p)) {
                info.hwid = std::string("BTHENUM MAC=") + mac;
            }
        }
        out.push_back(std::move(info));
    }
    // Frees the ports and the strings they own, so it must come after the loop has copied them
    // into std::string.
    sp_free_port_list(ports);
    return out;
}

}  // namespace rg
