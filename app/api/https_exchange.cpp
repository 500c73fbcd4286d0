#include "api/https_exchange.h"

#include "api/body_inflater.h"
#include "core/failures.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavero {
namespace {

using std::chrono::steady_clock;

// The libcurl functions this file calls, from libcurl loaded at the first exchange. The
// program is not linked with libcurl: it and the 18 libraries it needs (TLS, LDAP, SSH,
// IDN...) would otherwise be loaded, relocated and initialised before the first frame,
// and every library loaded after them (the GL driver among them) would search them for
// its symbols. Loaded with RTLD_LOCAL, they stay out of that search. Version 4 is
// libcurl's binary interface since 7.16.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_header) easy_header;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

constexpr const char *curlLibraryName = "libcurl.so.4";

template <typename Function> void bind(void *library, Function &function, const char *name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) throw std::runtime_error(std::string(curlLibraryName) + " has no " + name);
}

CurlLibrary loadCurl() {
    void *library = dlopen(curlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("Could not load ") + curlLibraryName + ": " + dlerror());
    CurlLibrary curl{};
    bind(library, curl.global_init, "curl_global_init");
    bind(library, curl.easy_init, "curl_easy_init");
    bind(library, curl.easy_cleanup, "curl_easy_cleanup");
    bind(library, curl.easy_setopt, "curl_easy_setopt");
    bind(library, curl.easy_getinfo, "curl_easy_getinfo");
    bind(library, curl.easy_perform, "curl_easy_perform");
    bind(library, curl.easy_header, "curl_easy_header");
    bind(library, curl.easy_strerror, "curl_easy_strerror");
    bind(library, curl.slist_append, "curl_slist_append");
    bind(library, curl.slist_free_all, "curl_slist_free_all");
    curl.global_init(CURL_GLOBAL_DEFAULT);
    return curl; // the library stays loaded until the process ends
}

// Loaded and initialised once, by the first exchange (a failed load is tried again by the next).
const CurlLibrary &curlLibrary() {
    static const CurlLibrary curl = loadCurl();
    return curl;
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curlLibrary().easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curlLibrary().slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

enum class BodyEncoding { NotYetKnown, Identity, Compressed, Unsupported };

BodyEncoding encodingOf(CURL *curl) {
    curl_header *header = nullptr;
    if (curlLibrary().easy_header(curl, "Content-Encoding", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return BodyEncoding::Identity;
    if (header->amount != 1) return BodyEncoding::Unsupported;
    const QByteArray name = QByteArray(header->value).trimmed().toLower();
    if (name.isEmpty() || name == "identity") return BodyEncoding::Identity;
    if (name == "gzip" || name == "x-gzip" || name == "deflate") return BodyEncoding::Compressed;
    return BodyEncoding::Unsupported; // a list of encodings, or one we never offered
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
    const std::atomic<bool> *abandon = nullptr;
};

// The body as it arrives (chunked transfer coding already removed), decompressed here.
std::size_t onBody(char *data, std::size_t size, std::size_t count, void *user) {
    auto *transfer = static_cast<Transfer *>(user);
    const std::size_t bytes = size * count;
    if (transfer->encoding == BodyEncoding::NotYetKnown) {
        transfer->encoding = encodingOf(transfer->curl);
        if (transfer->encoding == BodyEncoding::Compressed) transfer->inflater = std::make_unique<BodyInflater>();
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

// Where the system's CAs come from. Parsing the whole bundle file costs about 25 ms per
// connection; the hashed directory beside it (kept by update-ca-certificates) holds the same
// certificates and is read lazily, only the issuers a chain needs.
struct SystemTrust {
    QByteArray bundle;    // the bundle file's text, used only without a hashed directory
    bool hashedDirectory; // libcurl's default CA directory exists
};

const SystemTrust &systemTrust(CURL *curl) {
    static const SystemTrust trust = [curl] {
        char *directory = nullptr;
        curlLibrary().easy_getinfo(curl, CURLINFO_CAPATH, &directory);
        if (directory && QFileInfo(QString::fromLocal8Bit(directory)).isDir()) return SystemTrust{{}, true};
        char *path = nullptr;
        curlLibrary().easy_getinfo(curl, CURLINFO_CAINFO, &path);
        QFile file(path ? QString::fromLocal8Bit(path) : QString());
        return SystemTrust{path && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), false};
    }();
    return trust;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &target, const QUrl &origin) {
    return target.scheme() == QLatin1String("https") && target.host() == origin.host() &&
           target.port(443) == origin.port(443);
}

// A failed TLS connect is a secure-channel failure only when TLS itself refused: a
// connection that was reset or closed during the handshake is one that could not be made.
bool isSocketFailureDuringHandshake(CURL *curl, const char *errors) {
    long osError = 0;
    curlLibrary().easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    const std::string text(errors);
    return osError != 0 || text.find("SSL_ERROR_SYSCALL") != std::string::npos ||
           text.find("unexpected eof") != std::string::npos;
}

[[noreturn]] void raiseFailure(CURL *curl, CURLcode code, const Transfer &transfer, const char *errors) {
    // libcurl reports a header line beyond its own bound (100 KiB) as out of memory.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_OUT_OF_MEMORY) throw ReplyTooLarge();
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throw NetworkException(messages::tookTooLong);
    case CURLE_SSL_CONNECT_ERROR:
        if (isSocketFailureDuringHandshake(curl, errors)) break;
        [[fallthrough]];
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        throw SecureChannelFailure(std::string("The secure connection to Tavero failed: ") +
                                   (*errors ? errors : curlLibrary().easy_strerror(code)));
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
    const Curl curl(curlLibrary().easy_init());
    if (!curl) throw NetworkException(messages::couldNotReach);
    CURL *handle = curl.get();

    HeaderList headers;
    for (const auto &[name, value] : request.headers)
        headers.reset(curlLibrary().slist_append(headers.release(), (name + ": " + value).constData()));
    // libcurl would otherwise announce bodies with "Expect: 100-continue" and wait for it.
    headers.reset(curlLibrary().slist_append(headers.release(), "Expect:"));

    Transfer transfer;
    transfer.curl = handle;
    transfer.abandon = &abandon;
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray target = url.toEncoded();
    QByteArray anchors;

    curlLibrary().easy_setopt(handle, CURLOPT_URL, target.constData());
    curlLibrary().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curlLibrary().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L); // followed by hand, origin checked
    // One request per call: a connection of its own, never reused, so libcurl has no stale
    // connection to retry a request on. HTTP/2 would retry a refused stream.
    curlLibrary().easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curlLibrary().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curlLibrary().easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curlLibrary().easy_setopt(handle, CURLOPT_PROXY, ""); // the app reads no proxy from the environment
    curlLibrary().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curlLibrary().easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    // Compressed replies are welcome, and decoded by BodyInflater rather than by libcurl.
    curlLibrary().easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curlLibrary().easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curlLibrary().easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBodyBytes));
    curlLibrary().easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curlLibrary().easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curlLibrary().easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curlLibrary().easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curlLibrary().easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curlLibrary().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curlLibrary().easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curlLibrary().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curlLibrary().easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
    if (method == "POST") {
        curlLibrary().easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
        curlLibrary().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else {
        curlLibrary().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    // The system's CAs, plus the extra one of a development build. A block in memory
    // replaces the bundle file but not the directory, so with a directory the block holds
    // only the extra CA; without one it holds the bundle as well.
    const SystemTrust &trust = systemTrust(handle);
    if (trust.hashedDirectory) curlLibrary().easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    if (!endpoint.extraCaPem.isEmpty()) {
        anchors = trust.hashedDirectory ? endpoint.extraCaPem : trust.bundle + '\n' + endpoint.extraCaPem;
        curl_blob blob{anchors.data(), static_cast<std::size_t>(anchors.size()), CURL_BLOB_NOCOPY};
        curlLibrary().easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }

    const CURLcode code = curlLibrary().easy_perform(handle);
    if (code != CURLE_OK) raiseFailure(handle, code, transfer, errors);
    // libcurl takes a connection closed inside the headers for the end of a bodiless reply.
    if (!transfer.headersComplete) throw NetworkException(messages::couldNotReach);
    if (transfer.inflater && !transfer.inflater->ended()) throw NetworkException(messages::couldNotReach);

    Hop hop;
    long status = 0;
    curlLibrary().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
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
    if (curlLibrary().easy_header(handle, "Content-Type", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
        const std::size_t amount = header->amount;
        QByteArray value = header->value;
        for (std::size_t i = 1; i < amount; ++i)
            if (curlLibrary().easy_header(handle, "Content-Type", i, CURLH_HEADER, -1, &header) == CURLHE_OK)
                value += ", " + QByteArray(header->value);
        hop.reply.contentType = value;
    }

    char *location = nullptr;
    if (isRedirect(status) && curlLibrary().easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location)
        hop.location = QUrl(QString::fromUtf8(location), QUrl::StrictMode);
    return hop;
}

} // namespace

HttpsReply performHttpsExchange(const ApiEndpoint &endpoint, const HttpsRequest &request,
                                steady_clock::time_point deadline, const std::atomic<bool> &abandon) {
    curlLibrary(); // loaded and initialised before the first handle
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

} // namespace tavero
