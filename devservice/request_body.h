#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

// Reading a request body with its size bounded while it arrives, whatever the transfer:
// a Content-Length, chunks, or a compressed body, which counts by its decoded size.
namespace tavero::devservice {

// The largest body the service takes: replies and requests are small JSON documents.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024;

// The body of the request, decoded. Throws ApiError: 415 for a Content-Encoding the service
// does not decode, 413 for a body over kMaxBodyBytes, 400 for a transfer that breaks off.
// Past the limit the rest is read and dropped up to a bound, so a client that sent a modest
// oversized body still sees the refusal; beyond that bound reading stops.
std::string readBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);

// The same checks for a body that is then thrown away (unknown addresses, other methods).
void skipBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);

// True for the Content-Encoding values the service decodes: none, "identity", "gzip",
// "deflate" and "br".
bool isSupportedEncoding(const std::string &contentEncoding);

} // namespace tavero::devservice
