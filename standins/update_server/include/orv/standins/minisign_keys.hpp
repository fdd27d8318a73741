#pragma once

// A throw-away minisign key pair made with the minisign tool at test time (never committed).

#include <filesystem>
#include <string>

namespace orv::standins {

class MinisignKeys {
  public:
    MinisignKeys(const std::filesystem::path& dir, const std::string& name);
    // Base64 of the public key text: the form the configuration carries.
    const std::string& public_key_b64() const { return pub_b64_; }
    std::filesystem::path public_key_file() const { return dir_ / (name_ + ".pub"); }
    // Base64 of the .minisig text: the form the update description carries.
    std::string sign(const std::string& data, bool legacy = false) const;

  private:
    std::filesystem::path dir_;
    std::string name_;
    std::string pub_b64_;
};

std::string base64_encode(const std::string& raw);
std::string read_whole_file(const std::filesystem::path& p);

}  // namespace orv::standins
