/*
 * Builds the service's random values, digests and password hashes on libsodium. Tokens, salts and
 * codes are drawn from its generator and returned as text; digests come out as hex, so they can be
 * stored and compared as strings. hashPassword and passwordMatches share one slot, which makes
 * callers on other threads wait.
 */
#include "secrets.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <semaphore>
#include <stdexcept>

namespace tavero::devservice::secrets {
namespace {

// Each password hash takes 64 MiB and a core for a tenth of a second. One at a time: with
// several at once, their memory traffic held other requests up by 50 to 150 ms each (one
// alone costs them about nothing). Further sign-ins wait their turn, outside the service's
// lock.
class HashingSlot {
public:
    // Blocks until the slot is free. The destructor gives it back on every way out, including the
    // throw in hashPassword.
    HashingSlot() { slots().acquire(); }
    ~HashingSlot() { slots().release(); }
    HashingSlot(const HashingSlot &) = delete;
    HashingSlot &operator=(const HashingSlot &) = delete;

private:
    static std::counting_semaphore<> &slots() {
        static std::counting_semaphore<> shared(1);
        return shared;
    }
};

std::string toHex(const unsigned char *data, size_t size) {
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters here, and 64
    // remain after pop_back.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

} // namespace

void initialise() {
    // A second call returns 1, which is not a failure, so only negative values throw.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string newBearerSecret() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    // The encoded length counts the terminating zero: 32 bytes give 43 characters in a buffer of
    // 44, cut back here.
    text.resize(text.find('\0'));
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

std::string digest(std::string_view secret) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
    crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char *>(secret.data()), secret.size());
    return toHex(out.data(), out.size());
}

std::string saltedDigest(std::string_view salt, std::string_view code) {
    std::string input;
    input.reserve(salt.size() + 1 + code.size());
    input.append(salt).append(":").append(code);
    return digest(input);
}

std::string newSalt() {
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string newCode() {
    char text[8];
    // randombytes_uniform gives 0 to 999999 without modulo bias; 42 becomes "000042".
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return text;
}

std::string hashPassword(std::string_view password) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const HashingSlot slot;
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The zero-terminated result carries its own salt and limits, so passwordMatches needs nothing
    // else stored.
    return out.data();
}

bool passwordMatches(const std::string &hash, std::string_view password) {
    if (hash.empty()) return false;
    const HashingSlot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool sameDigest(std::string_view a, std::string_view b) {
    // The sizes are compared first because sodium_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tavero::devservice::secrets
