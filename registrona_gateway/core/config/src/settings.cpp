/*
 * Builds the run-time configuration from environment variables. get_settings first lets
 * load_dotenv copy the assignments of a `.env` file into the process environment, then from_env
 * reads them through an EnvLookup, so a test can supply a map instead. Numbers go through strict
 * readers that throw SettingsError rather than fall back, while the text settings are not checked
 * here. A missing token is replaced by a random one, and just its fingerprint is reported.
 */
#include "rg/settings.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>

namespace rg {

namespace {

constexpr const char* kBlanks = " \t\r\n\v\f";

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// The cast to unsigned char matters for non-ASCII text: a negative char passed to toupper is
// undefined behaviour. The same holds for lower.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void bad_number(const std::string& name, const std::string& value, const char* kind) {
    throw SettingsError(name + ": nem értelmezhető " + kind + ": '" + value + "'");
}

// The fallback is for an unset variable only; one that is set but empty fails the pattern and
// throws.
int read_int(const EnvLookup& env, const std::string& name, int fallback) {
    auto raw = env(name);
    if (!raw) return fallback;
    std::string text = trim(*raw);
    static const std::regex pattern(R"([+-]?[0-9]+)");
    // strtoll alone would stop at the first odd character and read "12x" as 12, so the whole text
    // has to match first.
    if (!std::regex_match(text, pattern)) bad_number(name, *raw, "egész szám");
    // strtoll reports overflow through errno and leaves it alone on success, so an old value must
    // be cleared. 3000000000 fits a long long but fails the 32-bit range check.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) bad_number(name, *raw, "egész szám");
    return static_cast<int>(v);
}

double read_real(const EnvLookup& env, const std::string& name, double fallback) {
    auto raw = env(name);
    if (!raw) return fallback;
    std::string text = trim(*raw);
    // Takes 12, 12., .5 and 1e3, but keeps out nan, inf and hex forms, which strtod would accept.
    static const std::regex pattern(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(text, pattern)) bad_number(name, *raw, "szám");
    double v = std::strtod(text.c_str(), nullptr);
    // 1e999 passes the pattern but overflows to infinity, so it is turned away here.
    if (!std::isfinite(v)) bad_number(name, *raw, "szám");
    return v;
}

// Three bytes become four characters; one or two bytes left over become two or three, without
// padding. For the 32 bytes of a token, ten groups give 40 characters and the last two bytes give
// 3, 43 in all.
std::string base64url(const unsigned char* data, std::size_t len) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < len because len - 2 would wrap around for lengths below two.
    for (; i + 2 < len; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (len - i == 1) {
        unsigned v = data[i] << 16;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
    } else if (len - i == 2) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
    }
    return out;
}

// One `NAME=value` line of a `.env` file; false for blank lines, comments and other lines.
bool parse_assignment(const std::string& line, std::string& name, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') return false;
    if (t.rfind("export ", 0) == 0) t = trim(t.substr(7));
    auto eq = t.find('=');
    if (eq == std::string::npos) return false;
    // `name` is overwritten even when the check below fails, so a caller may use the outputs only
    // after true.
    name = trim(t.substr(0, eq));
    static const std::regex name_pattern(R"([A-Za-z_][A-Za-z0-9_.]*)");
    if (!std::regex_match(name, name_pattern)) return false;
    std::string v = trim(t.substr(eq + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'')) {
        // The next quote of the same kind closes the value, and text after it is dropped. Without
        // one, the value falls through to the unquoted rule with its opening quote kept.
        auto close = v.find(v[0], 1);
        if (close != std::string::npos) {
            std::string inner = v.substr(1, close - 1);
            // Escapes count in double quotes only: \n and \t become newline and tab, and before
            // another character the backslash just drops out.
            if (v[0] == '"') {
                std::string un;
                for (std::size_t i = 0; i < inner.size(); ++i) {
                    if (inner[i] == '\\' && i + 1 < inner.size()) {
                        char n = inner[++i];
                        un += n == 'n' ? '\n' : n == 't' ? '\t' : n;
                    } else {
                        un += inner[i];
                    }
                }
                inner = un;
            }
            value = inner;
            return true;
        }
    }
    // An unquoted value ends at a comment that follows a blank.
    auto hash = v.find(" #");
    // "a #b" gives "a", while "a#b" stays whole.
    if (hash != std::string::npos) v = trim(v.substr(0, hash));
    value = v;
    return true;
}

}  // namespace

EnvLookup process_env() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

std::string token_fingerprint(std::string_view token) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(token.data(), token.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Eight digest bytes, high half first, make the 16 digits.
    for (unsigned i = 0; i < 8 && i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string generate_token() {
    unsigned char bytes[32];
    // RAND_bytes gives 1 only on success; going on after a failure would make a token from bytes
    // that are not random.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("a biztonságos véletlenforrás nem elérhető");
    }
    return base64url(bytes, sizeof bytes);
}

Settings from_env(const EnvLookup& env, std::ostream& warnings) {
    Settings s;
    s.auth_token = trim(env("GATEWAY_AUTH_TOKEN").value_or(""));
    if (s.auth_token.empty()) {
        s.auth_token = generate_token();
        warnings << "GATEWAY_AUTH_TOKEN nincs beállítva — autogenerált token, fingerprint="
                 << token_fingerprint(s.auth_token)
                 << " (a Orvanta-oldalt ugyanerre kell állítani!)" << std::endl;
    }
    // Has to be settled before the device config path, whose default is built from it.
    if (auto v = env("GATEWAY_DATA_DIR")) s.data_dir = *v;
    s.port = read_int(env, "GATEWAY_PORT", 8780);
    if (auto v = env("GATEWAY_DEVICE_CONFIG")) {
        s.device_config_path = *v;
    } else {
        s.device_config_path = s.data_dir / "device_config.json";
    }
    if (auto v = env("GATEWAY_LOG_LEVEL")) s.log_level = upper(*v);
    if (auto v = env("GATEWAY_LOG_FORMAT")) s.log_format = lower(*v);
    if (auto v = env("GATEWAY_DEVICE_CONFIG_JSON")) s.device_config_json = trim(*v);
    s.escalation_after_s = read_real(env, "GATEWAY_ESCALATION_AFTER_S", 600);
    if (auto v = env("GATEWAY_Z_GUARD_TIME")) s.z_guard_time = *v;
    if (auto v = env("GATEWAY_MOCK")) {
        std::string m = lower(trim(*v));
        // Any other text, "on" and "2" included, leaves the mock off.
        s.mock_enabled = m == "1" || m == "true" || m == "yes";
    }
    s.job_retention_days = read_int(env, "GATEWAY_JOB_RETENTION_DAYS", 90);
    return s;
}

std::optional<std::filesystem::path> load_dotenv(const std::filesystem::path& start) {
    namespace fs = std::filesystem;
    try {
        std::error_code ec;
        fs::path dir = fs::absolute(start, ec);
        if (ec) return std::nullopt;
        while (true) {
            fs::path candidate = dir / ".env";
            if (fs::is_regular_file(candidate, ec)) {
                // The nearest file ends the search even when it cannot be opened, so files further
                // up are not consulted.
                std::ifstream in(candidate);
                if (!in) return std::nullopt;
                std::string line, name, value;
                // setenv's final 0 keeps a value that already exists. So the environment beats the
                // file, and of two lines with the same name the first wins.
                while (std::getline(in, line)) {
                    if (!parse_assignment(line, name, value)) continue;
                    if (name == "GATEWAY_VERSION") continue;
                    ::setenv(name.c_str(), value.c_str(), 0);
                }
                return candidate;
            }
            // The root folder is its own parent, which ends the walk.
            if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
            dir = dir.parent_path();
        }
    } catch (...) {
        return std::nullopt;
    }
}

const Settings& get_settings() {
    static std::once_flag once;
    static std::optional<Settings> settings;
    // If from_env throws, the flag stays unset and the exception reaches the caller, so a later
    // call tries again.
    std::call_once(once, [] {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        // Must run before from_env, which sees the file's values only through the process
        // environment.
        if (!ec) load_dotenv(cwd);
        settings = from_env(process_env(), std::cerr);
    });
    return *settings;
}

ClockTime parse_clock_time(const std::string& text) {
    static const std::regex pattern(R"(\s*([+-]?[0-9]+)\s*:\s*([+-]?[0-9]+)\s*)");
    std::smatch m;
    // At most four characters a part, sign included, keeps stoi from overflowing. "24:00" and
    // "-1:10" match the pattern and fail on the range check instead.
    if (std::regex_match(text, m, pattern) && m[1].length() <= 4 && m[2].length() <= 4) {
        int h = std::stoi(m[1].str());
        int mi = std::stoi(m[2].str());
        if (h >= 0 && h <= 23 && mi >= 0 && mi <= 59) return {h, mi};
    }
    throw SettingsError("GATEWAY_Z_GUARD_TIME: érvénytelen időpont (ÓÓ:PP kell): '" + text + "'");
}

}  // namespace rg
