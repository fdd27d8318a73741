#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "rg/driver.hpp"
#include "rg/transport_factory.hpp"

namespace rg {

namespace euro150 {

// UTF-8 to Windows-1250; a character the code page lacks becomes "?".
std::string encode_cp1250(std::string_view utf8);
// Windows-1250 to UTF-8; the five unassigned bytes become U+FFFD.
std::string decode_cp1250(std::string_view bytes);
// A decimal return code (the register sends its 32-bit codes signed) as "0x" and eight
// upper-case hex digits of its low 32 bits; any other text as it is.
std::string normalise_rc(const std::string& rc);

// A refusal or a missing answer of the register: the command and its (normalised) code, or
// "TIMEOUT".
class RegisterError : public std::runtime_error {
  public:
    RegisterError(std::string command, std::string code, bool well_formed = true);
    const std::string& command() const { return command_; }
    const std::string& code() const { return code_; }
    // False when the answer was missing or not a whole answer line.
    bool well_formed() const { return well_formed_; }

  private:
    std::string command_, code_;
    bool well_formed_;
};

}  // namespace euro150

struct Euro150Options {
    double read_timeout_s = 35.0;
    std::int64_t max_item_name_len = 32;
    static Euro150Options from_json(const Json& options);
};

class Euro150Driver final : public Driver {
  public:
    explicit Euro150Driver(DeviceDescriptor device, TransportFactory factory = {});

    Capabilities capabilities() const override;
    Limits limits() const override;
    DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) override;
    Json health() override;

    // The FCUINFO table as {field name: value}; register and channel errors are thrown
    // (euro150::RegisterError, TransportError). Blocking; no fiscal effect.
    Json read_fcuinfo();
    // The same, for the start-up identity read.
    Json read_identity() { return read_fcuinfo(); }

    const Euro150Options& options() const { return options_; }

  private:
    friend class Euro150Session;
    Euro150Options options_;
    TransportFactory factory_;
};

}  // namespace rg
