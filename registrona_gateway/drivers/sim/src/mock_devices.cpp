/*
 * Builds two device descriptors that differ in identity and options and share everything else
 * through one helper. The first has empty options and so keeps the default `ack` mode of
 * `SimDriver`; the second sets `confirm_mode` to `blind`, which makes the driver report accepted
 * operations as sent but unconfirmed.
 */
#include "rg/sim_driver.hpp"

namespace rg {

namespace {

DeviceDescriptor mock(const std::string& id, const std::string& model, const std::string& serial,
                      const std::string& vid_pid, Json options) {
    DeviceDescriptor d;
    d.id = id;
    d.kind = "cash_register";
    d.brand = "sim";
    d.model = model;
    d.connection = Json::object();
    d.connection["transport"] = "mock";
    d.connection["state"] = "online";
    // Repeats the descriptor id, so `hwid` and `id` stay equal.
    d.connection["hwid"] = id;
    d.connection["usb_serial"] = serial;
    d.connection["vid_pid"] = vid_pid;
    d.connection["stable_identity"] = true;
    d.options = std::move(options);
    return d;
}

}  // namespace

std::vector<DeviceDescriptor> mock_devices() {
    return {
        mock("USB VID:PID=F1F0:0001 SER=MOCKACK4B1D LOCATION=0-0.MOCK1", "SIM-ack (mock, automata)",
             "MOCKACK4B1D", "f1f0:0001", Json::object()),
        mock("USB VID:PID=F1F0:0002 SER=MOCKBLIND4B1D LOCATION=0-0.MOCK2",
             "SIM-blind (mock, kezelői confirm)", "MOCKBLIND4B1D", "f1f0:0002",
             Json{{"confirm_mode", "blind"}}),
    };
}

}  // namespace rg
