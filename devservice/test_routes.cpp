/*
 * Gives tests HTTP switches for provoking failures and moving the service's state along. Each
 * route is a small function from a JSON body to a JSON answer, and handler() adds the reading,
 * parsing and error replies around it. Faults and the dashboard shape go to TestSwitches, which
 * holds them for later requests, while tokens, codes and sends are changed at once through
 * DeskService. The routes keep references to both objects, so these must outlive the server.
 */
#include "test_routes.h"

#include "api_error.h"
#include "desk_service.h"
#include "json_reply.h"
#include "request_body.h"
#include "test_switches.h"

#include <functional>

namespace tavero::devservice {
namespace {

constexpr int kMaxDelayMs = 120000;
// 172800 seconds, twice the 24 hours for which recordSend() keeps a send.
constexpr int kMaxAgeSeconds = 2 * 24 * 60 * 60;

// An absent or null member gives the fallback, which is not checked against the range. Callers use
// that to spot a missing required member: with fallback -1 and min 0, a result of -1 can only mean
// that nothing was sent.
int integerMember(const Json &body, const char *name, int fallback, int min, int max) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return fallback;
    // The range is compared on the JSON value before it is narrowed to int, so 5000000000 is
    // refused and not cut down to some other number. A fraction such as 2.5 is refused as well.
    if (!it->is_number_integer() || *it < min || *it > max)
        throw ApiError(400, std::string("\"") + name + "\" must be a whole number from " + std::to_string(min) +
                                " to " + std::to_string(max) + ".");
    return it->get<int>();
}

// "path": one exact path, or absent for every /api/native/ path. "count": how many replies
// (default 1); 0 keeps the fault until /__test/reset.
std::string faultPath(const Json &body) { return textMember(body, "path"); }
int faultCount(const Json &body) { return integerMember(body, "count", 1, 0, 1000000); }

using Switch = std::function<Json(const Json &)>;

// Wraps a switch as a server handler. An ApiError thrown while reading, parsing or working becomes
// a reply with its status and message; other exceptions pass on to the server. The switch is moved
// into the returned function, which keeps it for as long as the route exists.
httplib::Server::HandlerWithContentReader handler(Switch work) {
    return [work = std::move(work)](const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader) {
        try {
            sendJson(res, 200, work(parseBody(readBody(req, res, reader))));
        } catch (const ApiError &e) {
            sendError(res, e.status(), e.what());
        }
    };
}

} // namespace

void addTestRoutes(httplib::Server &server, DeskService &desk, TestSwitches &switches) {
    server.Post("/__test/delay", handler([&switches](const Json &body) {
                    const int ms = integerMember(body, "ms", -1, 0, kMaxDelayMs);
                    if (ms < 0) throw ApiError(400, "\"ms\" is required.");
                    // Path and count are read before addDelay() is entered, so a bad count answers
                    // 400 and leaves no fault behind. A delay of 0 ms is accepted.
                    switches.addDelay(faultPath(body), std::chrono::milliseconds(ms), faultCount(body));
                    return Json::object();
                }));

    server.Post("/__test/status", handler([&switches](const Json &body) {
                    CannedReply reply;
                    // The lower bound of 200 keeps out the interim 1xx statuses, which do not end
                    // a request.
                    reply.status = integerMember(body, "status", -1, 200, 599);
                    if (reply.status < 0) throw ApiError(400, "\"status\" is required.");
                    // "body" (raw text, with "contentType") stands for a reply that is not our JSON, such
                    // as a proxy's HTML page; otherwise error statuses carry {"error": …}.
                    reply.contentType = textMember(body, "contentType");
                    // Presence decides, not content, so an empty "body" still counts as raw text
                    // and gets no JSON in its place.
                    if (body.contains("body")) {
                        reply.body = rawTextMember(body, "body");
                    } else if (reply.status >= 400) {
                        const std::string error = textMember(body, "error");
                        reply.body =
                            Json{{"error", error.empty() ? "Tavero is busy right now. Try again soon." : error}}.dump();
                    } else {
                        // A success status without a body still answers valid JSON.
                        reply.body = "{}";
                    }
                    if (reply.contentType.empty()) reply.contentType = kJsonType;
                    switches.addReply(faultPath(body), std::move(reply), faultCount(body));
                    return Json::object();
                }));

    server.Post("/__test/drop", handler([&switches](const Json &body) {
                    switches.addDrop(faultPath(body), faultCount(body));
                    return Json::object();
                }));

    server.Post("/__test/revoke", handler([&desk](const Json &body) {
                    int revoked = -1;
                    // The first match wins: "all", then "email", then "phone". A body with "all":
                    // false and a phone number therefore goes on to the phone.
                    if (body.value("all", false) == true)
                        revoked = desk.revokeAll();
                    else if (const auto email = textMember(body, "email"); !email.empty())
                        revoked = desk.revokeByEmail(email);
                    else if (const auto phone = textMember(body, "phone"); !phone.empty())
                        revoked = desk.revokeByPhone(phone);
                    else
                        throw ApiError(400, R"(Give "email", "phone" or "all": true.)");
                    // Only a negative answer means that no account was found. Zero is an ordinary
                    // result and is reported as such.
                    if (revoked < 0) throw ApiError(404, "No account has that e-mail address or mobile number.");
                    return Json{{"revoked", revoked}};
                }));

    server.Post("/__test/expire-codes", handler([&desk](const Json &body) {
                    const std::string phone = textMember(body, "phone");
                    // A missing phone is passed on as nullopt, not as an empty string, which would
                    // be taken for a phone number that matches nobody.
                    return Json{{"expired", desk.expireCodes(phone.empty() ? std::nullopt : std::optional(phone))}};
                }));

    server.Post("/__test/age-code-sends", handler([&desk](const Json &body) {
                    // Zero is outside the range and gets the range message, while a missing member
                    // gives -1 and the message below.
                    const int seconds = integerMember(body, "seconds", -1, 1, kMaxAgeSeconds);
                    if (seconds < 0) throw ApiError(400, "\"seconds\" is required.");
                    desk.ageCodeSends(seconds);
                    return Json::object();
                }));

    // Names must match exactly. An unknown one throws before setShape() is reached, so the earlier
    // shape stays in force.
    server.Post("/__test/shape", handler([&switches](const Json &body) {
                    const std::string shape = textMember(body, "shape");
                    if (shape == "stats")
                        switches.setShape(TestSwitches::ShapeMode::Stats);
                    else if (shape == "flat")
                        switches.setShape(TestSwitches::ShapeMode::Flat);
                    else if (shape == "alternate")
                        switches.setShape(TestSwitches::ShapeMode::Alternate);
                    else
                        throw ApiError(400, "\"shape\" is stats, flat or alternate.");
                    return Json{{"shape", shape}};
                }));

    // The body's members are ignored, but handler() still reads and parses it like that of the
    // other routes.
    server.Post("/__test/reset", handler([&desk, &switches](const Json &) {
                    switches.reset();
                    desk.forgetCodeSends();
                    desk.forgetPasswordTries();
                    return Json::object();
                }));
}

} // namespace tavero::devservice
