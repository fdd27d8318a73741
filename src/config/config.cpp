/*
 * Supplies the program's fixed configuration and the text helpers that go with it. The record is
 * assembled on first request and then shared read-only by reference. An update address starts from
 * an endpoint template in that record, with its placeholders filled from the caller's arguments.
 * Addresses for the shell are checked against a short scheme list and refused when none fits.
 */
#include "orv/config/config.hpp"

#include <cctype>

#include "orv/config/build_settings.hpp"

namespace orv::config {

namespace {

ConfigRecord make_record() {
    ConfigRecord r;
    r.product_name = "Orvanta";
    r.version = build::kVersion;
    r.identifier = "com.orvanta.desktop";
    r.package_name = "orvanta";
    r.dev_server_port = 1421;
    r.frontend_dist = "../dist";
    r.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
               "icons/icon.ico"};
    r.external_bins = {"binaries/orvanta-adb"};

    WindowRecord main;
    main.label = "main";
    // Copied from the record, so product_name must be set before this line.
    main.title = r.product_name;
    main.page = "/index.html";
    main.width = 1200;
    main.height = 1000;
    main.drag_drop_enabled = false;
    r.windows.push_back(main);

    r.shell_open = true;
    r.updater.endpoints = {std::string(build::kUpdaterEndpointHost) +
                           "/update/orvanta/desktop/{{target}}-{{arch}}/{{current_version}}"};
    r.updater.pubkey = build::kUpdaterPubkey;
    r.updater.install_mode = "passive";
    return r;
}

// The search resumes after the inserted text, so a replacement that contains `what` is not
// expanded again. `what` must not be empty: an empty pattern matches at every position and the
// loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t pos = s.find(what); pos != std::string::npos;
         pos = s.find(what, pos + with.size())) {
        s.replace(pos, what.size(), with);
    }
}

bool starts_with_word_char(std::string_view rest) {
    return !rest.empty() &&
           (std::isalnum(static_cast<unsigned char>(rest.front())) != 0 || rest.front() == '_');
}

}  // namespace

const ConfigRecord& app_config() {
    static const ConfigRecord record = make_record();
    return record;
}

std::string_view updater_target() { return "linux"; }
std::string_view updater_arch() { return "x86_64"; }
std::string_view gateway_binary_name() { return "registrona-gateway-linux-x64"; }
std::string_view adb_tool_name() { return "orvanta-adb"; }

std::string fill_update_endpoint(std::string_view tmpl, std::string_view target,
                                 std::string_view arch, std::string_view current_version) {
    // The passes run in order over the same string, so a target of "{{arch}}" would itself be
    // replaced by the second pass.
    std::string out(tmpl);
    replace_all(out, "{{target}}", target);
    replace_all(out, "{{arch}}", arch);
    replace_all(out, "{{current_version}}", current_version);
    return out;
}

bool shell_open_allowed(std::string_view url) {
    for (std::string_view scheme : {"mailto:", "tel:"}) {
        if (url.starts_with(scheme)) {
            // The first matching scheme decides: "tel:+3612345" is refused because '+' is neither
            // alphanumeric nor an underscore.
            return starts_with_word_char(url.substr(scheme.size()));
        }
    }
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme)) {
            return starts_with_word_char(url.substr(scheme.size()));
        }
    }
    return false;
}

}  // namespace orv::config
