#include "request_body.h"

#include "api_error.h"

namespace tavero::devservice {
namespace {

// How much of a refused body is still read (decoded bytes) before the service stops.
constexpr std::size_t kDrainBytes = std::size_t{1024} * 1024;

std::string read(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader, bool keep) {
    // A body in an unknown encoding is still read (and dropped) under the same bounds, so
    // the client sees the refusal rather than a connection reset.
    const bool supported = isSupportedEncoding(req.get_header_value("Content-Encoding"));
    if (!supported) keep = false;
    std::string body;
    std::size_t seen = 0;
    const bool complete = reader([&](const char *data, std::size_t size) {
        seen += size;
        if (seen > kMaxBodyBytes) {
            body.clear();
            return seen <= kDrainBytes;
        }
        if (keep) body.append(data, size);
        return true;
    });
    if (!supported) throw ApiError(415, "The request is in an encoding this service does not read.");
    // A Content-Length over the limit is refused by the server library itself (status 413).
    if (seen > kMaxBodyBytes || res.status == 413) throw ApiError(413, "The request is too large.");
    if (!complete) throw ApiError(400, "The request could not be read.");
    return body;
}

} // namespace

// Exactly the names the server library decodes (it compares them as written); any other
// value, a list of codings included, would reach the handler still encoded.
bool isSupportedEncoding(const std::string &contentEncoding) {
    return contentEncoding.empty() || contentEncoding == "identity" || contentEncoding == "gzip" ||
           contentEncoding == "deflate" || contentEncoding == "br";
}

std::string readBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
    return read(req, res, reader, true);
}

void skipBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
    read(req, res, reader, false);
}

} // namespace tavero::devservice
