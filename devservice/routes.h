#pragma once

#include <httplib.h>

namespace tavero::devservice {

class DeskService;
class TestSwitches;

// Registers the seven /api/native/ endpoints and the server-wide hooks: the request log, JSON
// bodies for every error status, and (when switches is not null, in test mode) the /__test/
// switches and the faults that tests ask for. Every request body, on any address and with
// any method, is read under the service's size limit.
void installRoutes(httplib::Server &server, DeskService &desk, TestSwitches *switches);

} // namespace tavero::devservice
