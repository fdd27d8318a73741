/*
 * Makes a key pair and signatures by running the minisign tool and hands the results out as base64
 * text. The constructor writes the key files into dir_ and keeps the encoded public key; sign
 * later uses the secret key file from there, so the folder must outlive the object's use. Failures
 * of the tool are thrown as runtime_error.
 */
#include "orv/standins/minisign_keys.hpp"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orv::standins {

std::string read_whole_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string base64_encode(const std::string& raw) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium unavailable");
    }
    // The length from libsodium counts a closing NUL: "abc" needs 5 bytes for 4 characters. The
    // resize below cuts that NUL off.
    std::string out(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                      raw.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

MinisignKeys::MinisignKeys(const std::filesystem::path& dir, const std::string& name)
    : dir_(dir), name_(name) {
    // -W makes a key without a password, so the tool does not stop to ask for one; -f lets it
    // replace existing key files.
    const std::string cmd = "minisign -G -W -f -p '" + (dir_ / (name_ + ".pub")).string() +
                            "' -s '" + (dir_ / (name_ + ".sec")).string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        throw std::runtime_error("minisign could not make a key (is the minisign tool installed?)");
    }
    pub_b64_ = base64_encode(read_whole_file(public_key_file()));
}

std::string MinisignKeys::sign(const std::string& data, bool legacy) const {
    const auto payload = dir_ / (name_ + ".payload");
    // The temporary stream closes at the end of this statement, so the data is on file before
    // minisign reads it.
    std::ofstream(payload, std::ios::binary) << data;
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                            (dir_ / (name_ + ".sec")).string() + "' -m '" + payload.string() +
                            "' -x '" + payload.string() + ".sig' -t 'orvanta test' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        throw std::runtime_error("minisign could not sign");
    }
    return base64_encode(read_whole_file(payload.string() + ".sig"));
}

}  // namespace orv::standins
