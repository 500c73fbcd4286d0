/*
 * Builds a key and a self-signed certificate for the loopback addresses in memory and returns both
 * as PEM text. The order of steps matters: the public key goes in before the extensions, since the
 * key identifier is a hash of it, and the signature comes last because it covers everything else.
 * Failures caught by check() become exceptions, and the smart pointers then release the OpenSSL
 * objects they hold.
 */
#include "devcert.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tavero::devcert {
namespace {

template <auto Free> struct Deleter {
    template <typename T> void operator()(T *p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

void addExtension(X509 *cert, int nid, const char *value) {
    // The certificate is passed as both issuer and subject because it signs itself. No
    // configuration database is attached, so a value cannot refer to a section of one.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so ext still frees its own object; -1 appends at the end.
    check(X509_add_ext(cert, ext.get(), -1) == 1, "add extension");
}

std::string drain(BIO *bio) {
    char *data = nullptr;
    // data points into the BIO's own buffer, so the text is copied out while the BIO is alive.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

} // namespace

CertificatePair makeLoopbackCertificate(int validDays, KeyKind kind) {
    PKeyPtr key(kind == KeyKind::Rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    check(key != nullptr, "key");

    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new");
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);

    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7F; // keep the serial positive
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr, "serial");
    BN_free(bn);

    // Starting an hour ago lets a client whose clock runs slightly behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long{-60} * 60);
    // 397 days become 397 * 86400 = 34300800 seconds from now. Where long has 32 bits, the product
    // fits up to 24855 days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 24 * 60 * 60);
    check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tavero development"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    // name points into the certificate, so the entries above are already in its subject. Copying
    // it to the issuer must follow them, or the two names would differ.
    check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");

    // It may sign certificates, as its own issuer must, but pathlen:0 allows no further CA beneath
    // it.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    // RSA key exchange encrypts the premaster secret with the certificate's key.
    addExtension(cert.get(), NID_key_usage,
                 kind == KeyKind::Rsa ? "critical,digitalSignature,keyEncipherment,keyCertSign"
                                      : "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // Clients match the host they connect to against these entries, and an address needs an IP
    // entry, not a DNS one.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    // X509_sign returns the signature's size, not 1, on success.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "write certificate");
    // With no cipher given, the private key is written unencrypted.
    check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    return {drain(certBio.get()), drain(keyBio.get())};
}

} // namespace tavero::devcert
