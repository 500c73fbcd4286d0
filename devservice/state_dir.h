#pragma once

#include <filesystem>

namespace tavero::devservice {

// The files the service keeps in its state directory.
struct StateFiles {
    std::filesystem::path dir;
    std::filesystem::path certificate; // ca.pem: what a development build trusts as its extra CA
    std::filesystem::path privateKey;  // key.pem
    std::filesystem::path database;    // devservice.db
};

// Creates the directory (owner-only) and, on first use or when the old certificate is no longer
// usable, a fresh loopback certificate and key. Later starts reuse them, so a development
// build configured with the certificate keeps working. Throws std::runtime_error on failure.
StateFiles prepareStateDir(const std::filesystem::path &dir);

} // namespace tavero::devservice
