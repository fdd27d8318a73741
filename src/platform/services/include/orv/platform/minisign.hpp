#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::platform {

class SignatureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Verifies a minisign signature of `data`. Both the public key and the signature may be given
// as their minisign text files or as the Base64 of those texts (the form the configuration
// and the update description carry). Accepts the plain ("Ed") and the pre-hashed ("ED")
// algorithms and checks the trusted comment's global signature. Throws SignatureError with
// the reason when anything does not verify.
void verify_minisign(std::string_view public_key, std::string_view signature,
                     std::string_view data);

std::string base64_decode(std::string_view text);  // throws SignatureError on bad input

}  // namespace orv::platform
