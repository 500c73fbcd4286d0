/*
 * Reads the body, its members and the bearer token out of requests, and writes JSON replies. A
 * malformed body or a member of the wrong type leaves as an ApiError with status 400, while a
 * missing token is only an empty optional for the caller to judge. Error replies go through
 * sendJson, so they share its content type and encoding.
 */
#include "json_reply.h"

#include "api_error.h"

#include <strings.h>

namespace tavero::devservice {
namespace {

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

void sendJson(httplib::Response &res, int status, const Json &body) {
    res.status = status;
    // Non-ASCII text such as ₹ goes out as UTF-8, as the charset says; invalid UTF-8 from a
    // request is replaced rather than failing the reply.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

void sendError(httplib::Response &res, int status, const std::string &message) {
    sendJson(res, status, Json{{"error", message}});
}

Json parseBody(const std::string &body) {
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
    // With exceptions turned off, a syntax error comes back as a discarded value and so meets the
    // same 400 as a well-formed array or number.
    Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw ApiError(400, "The request could not be read.");
    return doc;
}

std::string rawTextMember(const Json &body, const char *name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_string()) throw ApiError(400, "The request could not be read.");
    return it->get<std::string>();
}

std::string textMember(const Json &body, const char *name) { return trimmed(rawTextMember(body, name)); }

std::optional<std::string> bearerToken(const httplib::Request &req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // The scheme matches in any letter case, and at least one character must follow its space.
    if (header.size() <= scheme.size() || strncasecmp(header.c_str(), scheme.data(), scheme.size()) != 0)
        return std::nullopt;
    std::string token = trimmed(header.substr(scheme.size()));
    if (token.empty()) return std::nullopt;
    return token;
}

} // namespace tavero::devservice
