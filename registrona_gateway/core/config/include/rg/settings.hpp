#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rg {

// The gateway's run-time configuration, built once from the `GATEWAY_` variables.
struct Settings {
    std::string auth_token;
    int port = 8780;
    std::filesystem::path data_dir = "./data";
    std::filesystem::path device_config_path = "./data/device_config.json";
    std::string log_level = "INFO";
    std::string log_format = "text";
    std::string device_config_json;
    double escalation_after_s = 600;
    std::string z_guard_time = "22:30";
    bool mock_enabled = false;
    int job_retention_days = 90;

    // The job store's database file and the journal folder, both inside `data_dir`.
    std::filesystem::path db_path() const { return data_dir / "gateway.db"; }
    std::filesystem::path journal_dir() const { return data_dir / "journal"; }
};

// A number setting that cannot be read; what() names the variable and its value.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Gives the value of a variable, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup process_env();

// Builds the record from the variables. Without a token one is generated and the warning naming
// its fingerprint is written to `warnings` as bare text (logging is not set up yet).
// Throws SettingsError for a malformed number.
Settings from_env(const EnvLookup& env, std::ostream& warnings);

// The process's one record: the first call loads `.env` and builds it from the process
// environment (warnings to standard error); later calls give the same record.
const Settings& get_settings();

// Sets the assignments of the first `.env` found in `start` or a folder above it, leaving every
// variable that the environment already has. Failures are ignored. `GATEWAY_VERSION` is never
// taken from the file. Gives the file that was read, if any.
std::optional<std::filesystem::path> load_dotenv(const std::filesystem::path& start);

// The first 16 lower-case hex digits of SHA-256 over the token's bytes.
std::string token_fingerprint(std::string_view token);

// 32 random bytes from the OS's secure source in URL-safe Base64 without padding (43 chars).
std::string generate_token();

// "HH:MM" with hour 0..23 and minute 0..59; throws SettingsError otherwise.
struct ClockTime {
    int hour;
    int minute;
};
ClockTime parse_clock_time(const std::string& text);

}  // namespace rg
