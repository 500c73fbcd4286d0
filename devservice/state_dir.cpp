/*
 * Gets the state directory ready at startup and decides whether the key pair from an earlier start
 * can be kept. The directory is created and closed to other users before a key is written into it.
 * A missing key or an unusable certificate leads to a new pair, and both halves go through the
 * same write, flush and rename. The database path is only worked out here, as the file itself is
 * opened elsewhere.
 */
#include "state_dir.h"

#include "devcert.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavero::devservice {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string &what, const fs::path &path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Writes through a temporary file and a rename, so a crash never leaves half a key behind.
void writeOwnerOnly(const fs::path &path, const std::string &content) {
    const fs::path tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create", tmp);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            fail("cannot write", tmp);
        }
        // A write may take only part of the buffer, so the loop goes on from the first byte not
        // yet written.
        done += static_cast<size_t>(n);
    }
    // The flush comes before the rename, so the final name does not point at content that has not
    // reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) fail("cannot write", tmp);
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot rename", tmp);
}

// A certificate is kept while it parses and stays valid for at least another day.
bool certificateUsable(const fs::path &path) {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "r"), &std::fclose);
    if (!file) return false;
    std::unique_ptr<X509, void (*)(X509 *)> cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!cert) return false;
    // X509_cmp_time answers 0 when it cannot read the date, so that counts as unusable too. A
    // certificate with 10 hours left ends before this moment and is replaced.
    std::time_t tomorrow = std::time(nullptr) + std::time_t{24} * 60 * 60;
    return X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) > 0;
}

} // namespace

StateFiles prepareStateDir(const fs::path &dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    // Only the owner may read the key and the accounts.
    if (::chmod(dir.c_str(), 0700) != 0) fail("cannot restrict", dir);

    StateFiles files{dir, dir / "ca.pem", dir / "key.pem", dir / "devservice.db"};
    if (!fs::exists(files.privateKey) || !certificateUsable(files.certificate)) {
        const auto pair = devcert::makeLoopbackCertificate();
        // The key goes first. When an expired certificate caused the renewal, a crash between the
        // two writes leaves that certificate in place, and the next start makes a new pair.
        writeOwnerOnly(files.privateKey, pair.privateKeyPem);
        writeOwnerOnly(files.certificate, pair.certificatePem);
    }
    return files;
}

} // namespace tavero::devservice
