// tavero_devservice: the local HTTPS stand-in for the Tavero service.

#include "desk_service.h"
#include "options.h"
#include "request_body.h"
#include "request_log.h"
#include "routes.h"
#include "secrets.h"
#include "seed.h"
#include "state_dir.h"
#include "store.h"
#include "test_switches.h"
#include "tls_server.h"

#include <httplib.h>

#include <pthread.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigset_t and sigwait are POSIX, not <csignal>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

using namespace tavero::devservice;

namespace {

constexpr const char *kHost = "127.0.0.1";
constexpr std::size_t kServerThreads = 32;

// Written through a rename, so a script polling for the file never reads half a number.
void writePortFile(const std::filesystem::path &file, int port) {
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << '\n';
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file);
}

int run(const Options &options) {
    secrets::initialise();
    ::umask(077); // everything the service writes is the owner's alone
    const StateFiles files = prepareStateDir(options.stateDir);
    if (options.printCaPath) {
        std::cout << files.certificate.string() << '\n';
        return 0;
    }

    Store store(files.database);
    seedDemoAccount(store, options.demoPassword);
    DeskService desk(store);
    const bool testMode = options.mode == Mode::Test;
    std::unique_ptr<TestSwitches> switches = testMode ? std::make_unique<TestSwitches>() : nullptr;

    TlsServer::Limits limits;
    limits.requestDeadline = std::chrono::milliseconds(options.requestDeadlineMs);
    TlsServer server(files.certificate.c_str(), files.privateKey.c_str(), limits);
    if (!server.is_valid())
        throw std::runtime_error("the certificate or key in " + files.dir.string() + " is unusable");
    server.set_payload_max_length(kMaxBodyBytes);
    // One exchange per connection, as the app's own client makes them: a refused body is
    // never left half-read on a connection that would go on to its next request.
    server.set_keep_alive_max_count(1);
    // Enough threads that clients waiting for a password check never hold up the rest.
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    installRoutes(server, desk, switches.get());

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(kHost);
        if (port < 0) throw std::runtime_error("cannot bind to a free port on 127.0.0.1");
    } else if (!server.bind_to_port(kHost, port)) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + " (is it in use?)");
    }
    server.widenListenQueue();
    if (options.portFile) writePortFile(*options.portFile, port);

    // SIGINT and SIGTERM stop the server from a thread of their own, where stopping is safe.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    std::thread([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    }).detach();

    request_log::note("tavero-devservice listening on https://" + std::string(kHost) + ":" + std::to_string(port) +
                      (testMode ? " (test mode)" : " (dev mode)") + ", certificate " + files.certificate.string());
    const bool ok = server.listen_after_bind();
    if (options.portFile) std::filesystem::remove(*options.portFile);
    request_log::note("tavero-devservice stopped");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // Block the stop signals before any thread starts, so only the waiting thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-reply must not end the process.
    ::signal(SIGPIPE, SIG_IGN);

    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                               defaultStateDir(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
    } catch (const std::invalid_argument &e) {
        std::cerr << "tavero_devservice: " << e.what() << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception &e) {
        std::cerr << "tavero_devservice: " << e.what() << '\n';
        return 1;
    }
}
