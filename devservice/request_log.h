#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

// One line per request on stderr: time, method, path, status and duration. Bodies, headers
// and query strings are never written, so no password, code, token or proof reaches the log.
namespace tavero::devservice::request_log {

// Call when a request starts being handled (on the thread that handles it).
void markStart();

// Writes the line for a finished request; the server's logger hook.
void write(const httplib::Request &req, const httplib::Response &res);

// The line without its time stamp: "POST /api/native/login 200 84ms". Control characters in
// the path are replaced, so a request cannot forge log lines.
std::string describe(std::string_view method, std::string_view path, int status, long long milliseconds);

// A free-form line, for start-up and shutdown.
void note(const std::string &text);

} // namespace tavero::devservice::request_log
