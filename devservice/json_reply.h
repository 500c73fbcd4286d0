#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Reading JSON requests and writing JSON replies.
namespace tavero::devservice {

using Json = nlohmann::ordered_json;

inline constexpr const char *kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response &res, int status, const Json &body);
void sendError(httplib::Response &res, int status, const std::string &message);

// The request body as a JSON object; an empty body counts as {}. Anything else is a 400.
Json parseBody(const std::string &body);

// A text member, trimmed of surrounding white space; "" when absent or null; 400 for another type.
std::string textMember(const Json &body, const char *name);
// The same, but exactly as sent (passwords are not trimmed).
std::string rawTextMember(const Json &body, const char *name);

// The token of an "Authorization: Bearer …" header.
std::optional<std::string> bearerToken(const httplib::Request &req);

} // namespace tavero::devservice
