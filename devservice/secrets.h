#pragma once

#include <string>
#include <string_view>

// Secrets of the service: password hashes, bearer tokens, signup proofs and one-time codes.
// Everything random comes from libsodium's system generator.
namespace tavero::devservice::secrets {

// Must run once before any other function here. Throws std::runtime_error when libsodium fails.
void initialise();

// 32 random bytes as unpadded base64url: the form of bearer tokens and signup proofs.
std::string newBearerSecret();

// The form in which a bearer secret is stored: hex SHA-256. The secret itself is never stored.
std::string digest(std::string_view secret);

// A digest of a one-time code with a per-code salt; a bare digest of six digits would be
// reversed by trying all million codes.
std::string saltedDigest(std::string_view salt, std::string_view code);
std::string newSalt();

// Six random decimal digits, leading zeros kept.
std::string newCode();

// libsodium's crypto_pwhash_str with the interactive limits. One hash runs at a time (each
// takes 64 MiB); other callers wait, so never call these under a lock.
std::string hashPassword(std::string_view password);
bool passwordMatches(const std::string &hash, std::string_view password);

// Compares two digests in constant time.
bool sameDigest(std::string_view a, std::string_view b);

} // namespace tavero::devservice::secrets
