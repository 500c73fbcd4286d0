#pragma once

#include <string>

namespace tavero::devcert {

struct CertificatePair {
    std::string certificatePem;
    std::string privateKeyPem;
};

// The certificate's key: EC P-256, or RSA 2048 for a server that must offer RSA key exchange.
enum class KeyKind { Ec, Rsa };

// A fresh self-signed certificate for 127.0.0.1, ::1 and localhost. It is its own CA, so a
// client that adds it to its trusted CAs accepts a server presenting it. Throws
// std::runtime_error when OpenSSL fails.
CertificatePair makeLoopbackCertificate(int validDays = 397, KeyKind kind = KeyKind::Ec);

} // namespace tavero::devcert
