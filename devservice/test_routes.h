#pragma once

#include <httplib.h>

namespace tavero::devservice {

class DeskService;
class TestSwitches;

// Registers the /__test/ switches. Only a service started with --mode test has them.
void addTestRoutes(httplib::Server &server, DeskService &desk, TestSwitches &switches);

} // namespace tavero::devservice
