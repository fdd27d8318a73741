/*
 * Checks minisign signatures with libsodium. Key and signature are first brought to lists of
 * non-empty lines, whichever form they came in, and their Base64 lines are decoded to records of
 * fixed size. The checks go from the shape to the key id, then to the signature over the data and
 * last to the one over the trusted comment. The first that fails throws, so a normal return means
 * that they all passed.
 */
#include "orv/platform/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <sstream>
#include <vector>

namespace orv::platform {

namespace {

constexpr std::size_t kKeyIdLen = 8;

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in{std::string(text)};
    // Lines are later picked by position, so blank lines must not shift them and a CR must not
    // stay at their end.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

// The minisign text itself, or the Base64 of it.
std::vector<std::string> text_lines(std::string_view given) {
    auto lines = lines_of(given);
    // A single line without the comment is the Base64 of the whole text or a bare key line. A bare
    // key does not decode to a comment, so it is returned as it stands. A line that is not Base64
    // throws here.
    if (lines.size() == 1 && !lines[0].starts_with("untrusted comment:")) {
        const std::string decoded = base64_decode(lines[0]);
        if (decoded.starts_with("untrusted comment:")) {
            return lines_of(decoded);
        }
    }
    return lines;
}

}  // namespace

std::string base64_decode(std::string_view text) {
    // sodium_init may be called again and returns 1 then; only a negative result is a failure.
    if (sodium_init() < 0) {
        throw SignatureError("crypto library unavailable");
    }
    // Four characters give three bytes: the 56 characters of a public key need 42, and the buffer
    // gets 45. len cuts off the surplus.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t len = 0;
    // As no end pointer is passed, a stray character makes the call fail instead of ending the
    // text early.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), " \t\r\n", &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        throw SignatureError("invalid Base64 text");
    }
    out.resize(len);
    return out;
}

void verify_minisign(std::string_view public_key, std::string_view signature,
                     std::string_view data) {
    if (sodium_init() < 0) {
        throw SignatureError("crypto library unavailable");
    }
    // Public key: "Ed" + key id + 32-byte Ed25519 key.
    auto key_lines = text_lines(public_key);
    if (key_lines.empty()) {
        throw SignatureError("the public key is empty");
    }
    // The last line is the key, with or without a comment line above it. Its record has 2 + 8 + 32
    // = 42 bytes.
    const std::string key = base64_decode(key_lines.back());
    if (key.size() != 2 + kKeyIdLen + crypto_sign_PUBLICKEYBYTES || key.compare(0, 2, "Ed") != 0) {
        throw SignatureError("the public key is not a minisign key");
    }
    // Signature file: untrusted comment, signature, trusted comment, global signature.
    auto sig_lines = text_lines(signature);
    if (sig_lines.size() < 4 || !sig_lines[2].starts_with("trusted comment: ")) {
        throw SignatureError("the signature is not a minisign signature");
    }
    const std::string sig = base64_decode(sig_lines[1]);
    // 2 + 8 + 64 = 74 bytes.
    if (sig.size() != 2 + kKeyIdLen + crypto_sign_BYTES) {
        throw SignatureError("the signature is not a minisign signature");
    }
    const std::string alg = sig.substr(0, 2);
    if (alg != "Ed" && alg != "ED") {
        throw SignatureError("unsupported signature algorithm");
    }
    // The id only names the key. Comparing it first gives a clearer reason than a failed
    // verification would.
    if (sig.compare(2, kKeyIdLen, key, 2, kKeyIdLen) != 0) {
        throw SignatureError("the signature was made with another key");
    }
    // Both pointers reach into key and sig, which must stay unchanged until the last check.
    const auto* pk = reinterpret_cast<const unsigned char*>(key.data() + 2 + kKeyIdLen);
    const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig.data() + 2 + kKeyIdLen);

    int rc = 0;
    if (alg == "ED") {
        // This form signs the 64-byte BLAKE2b hash of the data, the other one the data itself.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        rc = crypto_sign_verify_detached(sig_bytes, hash.data(), hash.size(), pk);
    } else {
        rc = crypto_sign_verify_detached(
            sig_bytes, reinterpret_cast<const unsigned char*>(data.data()), data.size(), pk);
    }
    if (rc != 0) {
        throw SignatureError("the signature does not match the package");
    }
    // The trusted comment is signed together with the signature itself.
    const std::string trusted = sig_lines[2].substr(std::strlen("trusted comment: "));
    const std::string global = base64_decode(sig_lines[3]);
    if (global.size() != crypto_sign_BYTES) {
        throw SignatureError("the signature's trusted comment is not signed");
    }
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix, so a comment moved over from another signature fails.
    std::string signed_part(sig_bytes, sig_bytes + crypto_sign_BYTES);
    signed_part += trusted;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                    reinterpret_cast<const unsigned char*>(signed_part.data()),
                                    signed_part.size(), pk) != 0) {
        throw SignatureError("the signature's trusted comment does not verify");
    }
}

}  // namespace orv::platform
