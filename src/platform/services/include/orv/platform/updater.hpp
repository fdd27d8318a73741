#pragma once

// The signed updater. The update service answers GET <endpoint> (the configured template with
// {{target}}, {{arch}} and {{current_version}} filled in) with 204 when there is no update, or
// 200 and one JSON object, the update description:
//   {"version": "26.10.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "url": "https://.../orvanta-26.10.0-linux-x86_64.run", "signature": "<Base64 of the .minisig
//    text>"}
// `version`, `url` and `signature` are required; the package is installed only when its
// minisign signature verifies against the configured public key. On this platform the
// package is an installer program run as `<package> --passive`; exit status 0 means installed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv::platform {

class UpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct UpdateDescription {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;

    static UpdateDescription parse(const std::string& json_text);  // throws UpdateError
    nlohmann::json to_json() const;
};

// -1, 0, 1 comparing dotted numeric versions ("26.9.9" < "26.10.0"); a pre-release suffix
// ("-rc1") is ordered before its release. Throws UpdateError for a malformed version.
int compare_versions(const std::string& a, const std::string& b);

struct UpdaterSettings {
    std::string endpoint_template;
    std::string public_key;
    std::string current_version;
    std::string target;
    std::string arch;
    std::filesystem::path work_dir;  // where a downloaded package is kept to run it
    std::chrono::milliseconds http_timeout{30000};
    std::chrono::milliseconds install_timeout{std::chrono::minutes(10)};
};

// Download progress as the page sees it: {"event": "Started", "data": {"contentLength": n}},
// {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished"}.
using UpdateProgress = std::function<void(const nlohmann::json&)>;

class Updater {
  public:
    explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

    std::string endpoint() const;
    // The newer update, or nullopt. Keeps the answer for download_and_install.
    std::optional<UpdateDescription> check();
    // Downloads the last checked update, verifies it and runs its installer. Nothing runs when
    // any step fails. While one runs, another call fails at once with the reason.
    void download_and_install(const UpdateProgress& progress);

  private:
    UpdaterSettings settings_;
    std::mutex installing_;
    std::mutex mu_;
    std::optional<UpdateDescription> pending_;
};

}  // namespace orv::platform
