// The HTTPS module: the exchange by libcurl, loaded by the App library at its first exchange
// or ahead of it (https_exchange.cpp).
#include "api/https_module.h"

#include "api/body_inflater.h"
#include "core/failures.h"
#include "core/json_text.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavero {
namespace {

using std::chrono::steady_clock;

// The client's own TLS policy, set on every connection after OpenSSL's configuration (the
// system's or one named by OPENSSL_CONF) has been applied, so that neither can lower it:
// TLS 1.2 at least; in TLS 1.2 only forward-secret key exchange with an AEAD cipher; the
// security level Debian's OpenSSL uses by default (keys, signatures, curves).
constexpr const char *tls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:@SECLEVEL=2";
constexpr const char *tls13Suites = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";

void initialiseCurl() {
    // OpenSSL is started first, and told to leave its clean-up at exit out: it is started on an
    // exchange thread once the first frame is up, and a window closed at once ends the process
    // meanwhile, whose exit would then free OpenSSL's locks under that thread (and under any
    // exchange still being abandoned). What OpenSSL holds goes with the process.
    if (OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) throw std::runtime_error("OpenSSL could not start");
    if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        throw std::runtime_error(std::string("libcurl could not start: ") + curl_easy_strerror(code));
    // The TLS context callback below speaks OpenSSL's interface.
    const curl_version_info_data *version = curl_version_info(CURLVERSION_NOW);
    if (!version->ssl_version || std::string_view(version->ssl_version).substr(0, 8) != "OpenSSL/")
        throw std::runtime_error("libcurl is not built with OpenSSL");
}

// libcurl is initialised once, by the first exchange or as the module is loaded ahead of it (a
// failed start is tried again by the next).
void ensureCurl() {
    static const bool started = (initialiseCurl(), true);
    (void)started;
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// An option libcurl does not take would leave the exchange weaker than intended (no TLS
// floor, redirects followed by libcurl, no size bound): the exchange fails instead.
template <typename Value> void setOption(CURL *curl, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(curl, option, value); code != CURLE_OK)
        throw std::runtime_error("libcurl refused option " + std::to_string(option) + ": " + curl_easy_strerror(code));
}

void append(HeaderList &list, const QByteArray &line) {
    curl_slist *longer = curl_slist_append(list.get(), line.constData());
    if (!longer) throw std::bad_alloc(); // the old list is left as it was, still ours
    (void)list.release();
    list.reset(longer);
}

enum class BodyEncoding { NotYetKnown, Identity, Compressed, Unsupported };

BodyEncoding encodingOf(CURL *curl) {
    curl_header *header = nullptr;
    if (curl_easy_header(curl, "Content-Encoding", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return BodyEncoding::Identity;
    if (header->amount != 1) return BodyEncoding::Unsupported;
    const QByteArray name = QByteArray(header->value).trimmed().toLower();
    if (name.isEmpty() || name == "identity") return BodyEncoding::Identity;
    if (name == "gzip" || name == "x-gzip" || name == "deflate") return BodyEncoding::Compressed;
    return BodyEncoding::Unsupported; // a list of encodings, or one we never offered
}

// Two different Content-Length values leave the end of the body unknown (libcurl would take
// the last one): the reply is broken. The same value repeated, as one list or several
// fields, is one length.
bool hasConflictingLengths(CURL *curl) {
    curl_header *header = nullptr;
    QByteArray length;
    for (std::size_t i = 0; curl_easy_header(curl, "Content-Length", i, CURLH_HEADER, -1, &header) == CURLHE_OK; ++i)
        for (const QByteArray &part : QByteArray(header->value).split(',')) {
            const QByteArray value = part.trimmed();
            if (length.isNull())
                length = value;
            else if (value != length)
                return true;
        }
    return false;
}

// What the callbacks of one hop collect while the reply arrives.
struct Transfer {
    CURL *curl = nullptr;
    BodyEncoding encoding = BodyEncoding::NotYetKnown;
    std::unique_ptr<BodyInflater> inflater;
    QByteArray body;
    std::size_t headerBytes = 0;
    bool headersComplete = false; // the blank line after the last reply's headers arrived
    bool tooLarge = false;
    bool fatalAlert = false; // TLS itself ended the connection, on either side
    const std::atomic<bool> *abandon = nullptr;
};

// The body as it arrives (chunked transfer coding already removed), decompressed here.
std::size_t onBody(char *data, std::size_t size, std::size_t count, void *user) {
    auto *transfer = static_cast<Transfer *>(user);
    const std::size_t bytes = size * count;
    if (transfer->encoding == BodyEncoding::NotYetKnown) {
        if (hasConflictingLengths(transfer->curl)) return CURL_WRITEFUNC_ERROR; // reported as unreachable
        transfer->encoding = encodingOf(transfer->curl);
        if (transfer->encoding == BodyEncoding::Compressed) transfer->inflater = std::make_unique<BodyInflater>();
        // A body of a declared length is read into room made for it once, with the room behind
        // it that lets the decoder parse it where it lies.
        curl_off_t length = -1;
        if (transfer->encoding == BodyEncoding::Identity &&
            curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            static_cast<std::size_t>(length) <= maxReplyBodyBytes)
            transfer->body.reserve(static_cast<qsizetype>(length) + static_cast<qsizetype>(jsonTextPadding));
    }
    switch (transfer->encoding) {
    case BodyEncoding::Compressed:
        switch (transfer->inflater->feed(data, bytes, transfer->body, maxReplyBodyBytes)) {
        case BodyInflater::Result::Ok:
            return bytes;
        case BodyInflater::Result::TooLarge:
            transfer->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        case BodyInflater::Result::Corrupt:
            return CURL_WRITEFUNC_ERROR; // reported as unreachable
        }
        break;
    case BodyEncoding::Unsupported:
        return CURL_WRITEFUNC_ERROR;
    default:
        break;
    }
    if (static_cast<std::size_t>(transfer->body.size()) + bytes > maxReplyBodyBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Called once per header line, the status line and the closing blank line included.
std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *user) {
    auto *transfer = static_cast<Transfer *>(user);
    const std::size_t bytes = size * count;
    transfer->headerBytes += bytes;
    if (transfer->headerBytes > maxReplyHeaderBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/"))
        transfer->headersComplete = false; // an interim reply may precede
    else if (line == "\r\n" || line == "\n")
        transfer->headersComplete = true;
    return bytes;
}

// Called by libcurl at least once a second, also while nothing arrives.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer *>(user)->abandon->load() ? 1 : 0;
}

// Where a connection's TLS context keeps its hop's Transfer.
int transferSlot() {
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

// OpenSSL's report of each step of a connection: a fatal alert, sent or received, is TLS
// refusing the connection (a version, a cipher, a certificate); a connection that ends
// without one was cut by the network or the peer.
void onTlsEvent(const SSL *ssl, int where, int alert) {
    if ((where & SSL_CB_ALERT) == 0 || (alert >> 8) != SSL3_AL_FATAL) return;
    if (auto *transfer = static_cast<Transfer *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), transferSlot())))
        transfer->fatalAlert = true;
}

// Called with each connection's TLS context before its handshake (each hop has a fresh one).
CURLcode onTlsContext(CURL *, void *context, void *user) {
    auto *tls = static_cast<SSL_CTX *>(context);
    SSL_CTX_set_keylog_callback(tls, nullptr);
    if (transferSlot() < 0 || SSL_CTX_set_ex_data(tls, transferSlot(), user) != 1) return CURLE_SSL_CONNECT_ERROR;
    SSL_CTX_set_info_callback(tls, onTlsEvent);
    return CURLE_OK;
}

// Where the system's CAs come from. Parsing the whole bundle file costs about 25 ms per
// connection; the hashed directory beside it (kept by update-ca-certificates) holds the same
// certificates and is read lazily, only the issuers a chain needs.
struct SystemTrust {
    QByteArray bundle;    // the bundle file's text, used only without a hashed directory
    bool hashedDirectory; // libcurl's default CA directory exists
};

SystemTrust readSystemTrust(CURL *curl) {
    char *directory = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &directory) == CURLE_OK && directory &&
        QFileInfo(QString::fromLocal8Bit(directory)).isDir())
        return SystemTrust{{}, true};
    char *path = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &path) != CURLE_OK) path = nullptr;
    QFile file(path ? QString::fromLocal8Bit(path) : QString());
    return SystemTrust{path && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), false};
}

// Read once and never freed: at exit, an exchange thread may still start a hop while the
// pool is being waited for, after function-local statics have been destroyed.
const SystemTrust &systemTrust(CURL *curl) {
    static const SystemTrust *const trust = new SystemTrust(readSystemTrust(curl));
    return *trust;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// User info in a target (https://user:pw@host/) would make libcurl send its own
// Authorization header, and keep the name for later hops: such a target is refused as one
// on another origin is.
bool sameOrigin(const QUrl &target, const QUrl &origin) {
    return target.scheme() == QLatin1String("https") && target.host() == origin.host() &&
           target.port(443) == origin.port(443) && !target.authority(QUrl::FullyEncoded).contains(u'@');
}

[[noreturn]] void raiseFailure(CURLcode code, const Transfer &transfer, const char *errors) {
    // libcurl reports a header line beyond its own bound (100 KiB) as out of memory.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_OUT_OF_MEMORY) throw ReplyTooLarge();
    // TLS refused the connection (during the handshake, or at the first read when a TLS 1.3
    // server refuses the client's certificate): whatever a socket did before (an earlier
    // address refused, say), the failure is the secure channel's own.
    const bool refusedByTls = transfer.fatalAlert &&
                              (code == CURLE_SSL_CONNECT_ERROR || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throw NetworkException(messages::tookTooLong);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // Without an alert, the handshake ended because the connection was reset or closed:
        // one that could not be made.
        if (!refusedByTls) break;
        [[fallthrough]];
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CLIENTCERT: // the server's alert: it wants a client certificate
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        throw SecureChannelFailure(std::string("The secure connection to Tavero failed: ") +
                                   (*errors ? errors : curl_easy_strerror(code)));
    default:
        break;
    }
    // Everything else is a failure to reach the service or to get a whole reply from it:
    // refused or reset connections, a reply that is not HTTP, a body cut short, a body that
    // cannot be decompressed, an exchange abandoned at shutdown.
    throw NetworkException(messages::couldNotReach);
}

struct Hop {
    HttpsReply reply;
    QUrl location; // set for a redirect status that names a target
};

Hop performHop(const ApiEndpoint &endpoint, const QUrl &url, const QByteArray &method, const HttpsRequest &request,
               const QByteArray &body, std::chrono::milliseconds remaining, const std::atomic<bool> &abandon) {
    // Everything the handle points to is declared before it, so that it outlives the handle.
    HeaderList headers;
    for (const auto &[name, value] : request.headers)
        append(headers, name + ": " + value);
    // libcurl would otherwise announce bodies with "Expect: 100-continue" and wait for it.
    append(headers, "Expect:");
    Transfer transfer;
    transfer.abandon = &abandon;
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray target = url.toEncoded();
    QByteArray anchors;

    const Curl curl(curl_easy_init());
    if (!curl) throw NetworkException(messages::couldNotReach);
    CURL *handle = curl.get();
    transfer.curl = handle;

    setOption(handle, CURLOPT_ERRORBUFFER, errors);
    setOption(handle, CURLOPT_URL, target.constData());
    setOption(handle, CURLOPT_PROTOCOLS_STR, "https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 0L); // followed by hand, origin checked
    setOption(handle, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    // One request per call: a connection of its own, never reused, so libcurl has no stale
    // connection to retry a request on. HTTP/2 would retry a refused stream.
    setOption(handle, CURLOPT_FRESH_CONNECT, 1L);
    setOption(handle, CURLOPT_FORBID_REUSE, 1L);
    setOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    setOption(handle, CURLOPT_PROXY, ""); // the app reads no proxy from the environment
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    setOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    setOption(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    setOption(handle, CURLOPT_SSL_CIPHER_LIST, tls12Ciphers);
    setOption(handle, CURLOPT_TLS13_CIPHERS, tls13Suites);
    setOption(handle, CURLOPT_SSL_CTX_FUNCTION, onTlsContext);
    setOption(handle, CURLOPT_SSL_CTX_DATA, &transfer);
    // Compressed replies are welcome, and decoded by BodyInflater rather than by libcurl.
    setOption(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    setOption(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    setOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBodyBytes));
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    setOption(handle, CURLOPT_WRITEFUNCTION, onBody);
    setOption(handle, CURLOPT_WRITEDATA, &transfer);
    setOption(handle, CURLOPT_HEADERFUNCTION, onHeader);
    setOption(handle, CURLOPT_HEADERDATA, &transfer);
    setOption(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    setOption(handle, CURLOPT_XFERINFODATA, &transfer);
    setOption(handle, CURLOPT_NOPROGRESS, 0L);
    if (method == "POST") {
        setOption(handle, CURLOPT_POSTFIELDS, body.constData());
        setOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else {
        setOption(handle, CURLOPT_HTTPGET, 1L);
    }
    // The system's CAs, plus the extra one of a development build. A block in memory
    // replaces the bundle file but not the directory, so with a directory the block holds
    // only the extra CA; without one it holds the bundle as well.
    const SystemTrust &trust = systemTrust(handle);
    if (trust.hashedDirectory) setOption(handle, CURLOPT_CAINFO, nullptr);
    if (!endpoint.extraCaPem.isEmpty()) {
        anchors = trust.hashedDirectory ? endpoint.extraCaPem : trust.bundle + '\n' + endpoint.extraCaPem;
        curl_blob blob{anchors.data(), static_cast<std::size_t>(anchors.size()), CURL_BLOB_NOCOPY};
        setOption(handle, CURLOPT_CAINFO_BLOB, &blob);
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) raiseFailure(code, transfer, errors);
    // libcurl takes a connection closed inside the headers for the end of a bodiless reply.
    if (!transfer.headersComplete || hasConflictingLengths(handle)) throw NetworkException(messages::couldNotReach);
    if (transfer.inflater && !transfer.inflater->ended()) throw NetworkException(messages::couldNotReach);

    Hop hop;
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        throw NetworkException(messages::couldNotReach);
    hop.reply.status = static_cast<int>(status);
    // An empty body that declares an encoding is not an encoded empty document (a gzip or
    // zlib stream is never empty): it cannot be decoded. Replies without content (204,
    // 304) and redirects are read without their bodies.
    if (transfer.encoding == BodyEncoding::NotYetKnown && status != 204 && status != 304 && !isRedirect(status) &&
        encodingOf(handle) != BodyEncoding::Identity)
        throw NetworkException(messages::couldNotReach);
    hop.reply.body = std::move(transfer.body);

    // Repeated Content-Type headers are joined, as one header value with commas, so that a
    // reply naming two types is malformed rather than silently one of them.
    curl_header *header = nullptr;
    if (curl_easy_header(handle, "Content-Type", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
        const std::size_t amount = header->amount;
        QByteArray value = header->value;
        for (std::size_t i = 1; i < amount; ++i)
            if (curl_easy_header(handle, "Content-Type", i, CURLH_HEADER, -1, &header) == CURLHE_OK)
                value += ", " + QByteArray(header->value);
        hop.reply.contentType = value;
    }

    char *location = nullptr;
    if (isRedirect(status) && curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        hop.location = QUrl(QString::fromUtf8(location), QUrl::StrictMode);
    return hop;
}

HttpsReply performWithCurl(const ApiEndpoint &endpoint, const HttpsRequest &request, steady_clock::time_point deadline,
                           const std::atomic<bool> &abandon) {
    ensureCurl(); // initialised before the first handle
    QUrl url = endpoint.origin;
    url.setPath(request.path);
    QByteArray method = request.method;
    QByteArray body = request.body;

    for (int redirects = 0;; ++redirects) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (remaining.count() <= 0) throw NetworkException(messages::tookTooLong);
        Hop hop = performHop(endpoint, url, method, request, body, remaining, abandon);
        if (hop.location.isEmpty()) return std::move(hop.reply);

        // A redirect may not carry the token or the password to anyone but the service.
        if (redirects == maxRedirects || !hop.location.isValid() || !sameOrigin(hop.location, endpoint.origin))
            throw NetworkException(messages::couldNotReach);
        // As browsers do: 303 always, and 301 and 302 after a POST, continue as a GET.
        if (hop.reply.status == 303 || (method == "POST" && hop.reply.status <= 302)) {
            method = "GET";
            body.clear();
        }
        url = hop.location;
    }
}

} // namespace
} // namespace tavero

extern "C" [[gnu::visibility("default")]] const tavero::HttpsModule *taveroHttpsModule() {
    static constexpr tavero::HttpsModule module{&tavero::ensureCurl, &tavero::performWithCurl};
    return &module;
}
