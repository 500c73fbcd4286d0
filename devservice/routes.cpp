#include "routes.h"

#include "api_error.h"
#include "desk_service.h"
#include "json_reply.h"
#include "request_body.h"
#include "request_log.h"
#include "test_routes.h"
#include "test_switches.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <thread>

namespace tavero::devservice {
namespace {

constexpr std::string_view kApiPrefix = "/api/native/";

constexpr std::array<std::string_view, 7> kEndpoints{
    "/api/native/login",        "/api/native/signup", "/api/native/otp/send", "/api/native/otp/verify",
    "/api/native/otp/register", "/api/native/me",     "/api/native/dashboard"};

using BodyCall = Json (DeskService::*)(const Json &);
using Work = std::function<void(const httplib::Request &, httplib::Response &)>;
using WorkWithBody = std::function<void(const httplib::Request &, httplib::Response &, const httplib::ContentReader &)>;

// Turns the failure being handled into an {"error": …} reply; anything unexpected becomes a
// 500 whose cause goes to the log (our own messages there never hold request data).
void answerFailure(httplib::Response &res) {
    try {
        throw;
    } catch (const ApiError &e) {
        sendError(res, e.status(), e.what());
    } catch (const std::exception &e) {
        request_log::note(std::string("internal error: ") + e.what());
        sendError(res, 500, "Something went wrong on our side. Try again.");
    }
}

httplib::Server::Handler guarded(Work work) {
    return [work = std::move(work)](const httplib::Request &req, httplib::Response &res) {
        try {
            work(req, res);
        } catch (...) {
            answerFailure(res);
        }
    };
}

// Handlers that take a body read it themselves, through readBody, so its size is bounded
// while it arrives.
httplib::Server::HandlerWithContentReader guardedWithBody(WorkWithBody work) {
    return [work = std::move(work)](const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader) {
        try {
            work(req, res, reader);
        } catch (...) {
            answerFailure(res);
        }
    };
}

httplib::Server::HandlerWithContentReader post(DeskService &desk, BodyCall call) {
    return guardedWithBody(
        [&desk, call](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
            sendJson(res, 200, (desk.*call)(parseBody(readBody(req, res, reader))));
        });
}

bool isKnownPath(const std::string &path) {
    return std::find(kEndpoints.begin(), kEndpoints.end(), path) != kEndpoints.end();
}

std::string defaultErrorText(const httplib::Request &req, int status) {
    switch (status) {
    case 400:
        return "The request could not be read.";
    case 404:
        return "There is nothing at this address.";
    case 405:
        return "This address does not take " + req.method + " requests.";
    case 413:
        return "The request is too large.";
    case 414:
        return "The address is too long.";
    case 415:
        return "The request is in an encoding this service does not read.";
    default:
        return "Something went wrong on our side. Try again.";
    }
}

// Close the connection after part of the reply: the body is announced whole but only its
// start is written before the writer gives up.
void startDroppedReply(httplib::Response &res) {
    static constexpr std::string_view kPart = R"({"stats":{"day":"Tu)";
    res.status = 200;
    res.set_content_provider(256, kJsonType, [](size_t offset, size_t, httplib::DataSink &sink) {
        if (offset == 0) sink.write(kPart.data(), kPart.size());
        return false;
    });
}

httplib::Server::HandlerResponse applyFaults(TestSwitches &switches, const httplib::Request &req,
                                             httplib::Response &res) {
    if (std::string_view(req.path).substr(0, kApiPrefix.size()) != kApiPrefix)
        return httplib::Server::HandlerResponse::Unhandled;
    const FaultPlan plan = switches.take(req.path);
    if (plan.delay.count() > 0) std::this_thread::sleep_for(plan.delay);
    if (plan.drop) {
        startDroppedReply(res);
        return httplib::Server::HandlerResponse::Handled;
    }
    if (plan.reply) {
        res.status = plan.reply->status;
        res.set_content(plan.reply->body, plan.reply->contentType);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

} // namespace

void installRoutes(httplib::Server &server, DeskService &desk, TestSwitches *switches) {
    server.set_pre_routing_handler([switches](const httplib::Request &req, httplib::Response &res) {
        request_log::markStart();
        // The server library reads a PRI request's body whole before any handler could bound it.
        if (req.method == "PRI") {
            sendError(res, 405, defaultErrorText(req, 405));
            return httplib::Server::HandlerResponse::Handled;
        }
        return switches ? applyFaults(*switches, req, res) : httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger(&request_log::write);
    // Every error reply carries {"error": …}, also those the server makes itself (unknown
    // paths, unreadable requests). A canned reply from a test switch is left as it is.
    server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty() || res.has_header("Content-Type")) return;
        if (res.status == 404 && isKnownPath(req.path)) res.status = 405;
        sendError(res, res.status, defaultErrorText(req, res.status));
    });

    server.Post("/api/native/login", guardedWithBody([&desk](const httplib::Request &req, httplib::Response &res,
                                                             const httplib::ContentReader &reader) {
                    sendJson(res, 200, desk.login(parseBody(readBody(req, res, reader)), req.remote_addr));
                }));
    server.Post("/api/native/signup", post(desk, &DeskService::signup));
    server.Post("/api/native/otp/send", guardedWithBody([&desk](const httplib::Request &req, httplib::Response &res,
                                                                const httplib::ContentReader &reader) {
                    sendJson(res, 200, desk.sendCode(parseBody(readBody(req, res, reader)), req.remote_addr));
                }));
    server.Post("/api/native/otp/verify", post(desk, &DeskService::verifyCode));
    server.Post("/api/native/otp/register", post(desk, &DeskService::registerWithProof));
    server.Get("/api/native/me", guarded([&desk](const httplib::Request &req, httplib::Response &res) {
                   sendJson(res, 200, desk.me(bearerToken(req)));
               }));
    server.Get("/api/native/dashboard", guarded([&desk, switches](const httplib::Request &req, httplib::Response &res) {
                   Json doc = desk.dashboard(bearerToken(req));
                   // The flat shape holds the same members at the top level.
                   if (switches && switches->nextShape() == DashboardShape::Flat) doc = Json(doc["stats"]);
                   sendJson(res, 200, doc);
               }));
    if (switches) addTestRoutes(server, desk, *switches);

    // Last, so they match only what nothing above took: a body sent anywhere else is read
    // under the same bound before the refusal, never whole into memory.
    const auto refuse =
        guardedWithBody([](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
            skipBody(req, res, reader);
            const int status = isKnownPath(req.path) ? 405 : 404;
            throw ApiError(status, defaultErrorText(req, status));
        });
    server.Post(".*", refuse);
    server.Put(".*", refuse);
    server.Patch(".*", refuse);
    server.Delete(".*", refuse);
}

} // namespace tavero::devservice
