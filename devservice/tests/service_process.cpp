/*
 * Runs the service program as a child process and talks to it over verified HTTPS. The constructor
 * makes a temporary directory, forks and execs the program, then waits for its port file, so a
 * finished object can send requests at once. Each request method makes a fresh client and turns
 * the library's result into a Reply. The process id is the state that start and stop share: once
 * the child has been reaped it is -1, which turns a later stop() into a no-op.
 */
#include "service_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavero::devservice::testing {
namespace {

namespace fs = std::filesystem;

fs::path makeTempDir() {
    // mkdtemp() replaces the six X's in place, so it needs a writable string, and that same string
    // is then the path to return.
    std::string pattern = (fs::temp_directory_path() / "tavero-devservice-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string readFile(const fs::path &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Reply toReply(const httplib::Result &result) {
    Reply reply;
    // A failed exchange has no response to read: the defaults stand, with ok false and status 0.
    if (!result) return reply;
    reply.ok = true;
    reply.status = result->status;
    reply.contentType = result->get_header_value("Content-Type");
    reply.body = result->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
    // throw, and the test can still read the raw body.
    reply.json = Json::parse(result->body, nullptr, false);
    return reply;
}

httplib::Headers authHeaders(const std::optional<std::string> &token) {
    // No token means no Authorization header at all, which is a different request from one with an
    // empty token.
    if (!token) return {};
    return {{"Authorization", "Bearer " + *token}};
}

} // namespace

ServiceProcess::ServiceProcess(const std::string &mode, fs::path stateDir, const std::vector<std::string> &extraArgs) {
    // The service may close a connection while a test is still sending (a refused body):
    // that must fail the write, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    m_workDir = makeTempDir();
    m_ownsWorkDir = true;
    // The default directory lies inside the work directory and is removed with it; one passed in
    // keeps its own path, so a second process can start on the same state.
    m_stateDir = stateDir.empty() ? m_workDir / "state" : std::move(stateDir);
    m_logFile = m_workDir / "service.log";
    const fs::path portFile = m_workDir / "port";

    std::vector<std::string> args{
        TAVERO_DEVSERVICE_PROGRAM, "--state-dir", m_stateDir.string(), "--port", "0", "--mode", mode, "--port-file",
        portFile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        const int log = ::open(m_logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
        std::vector<char *> argv;
        // These pointers refer to the strings in args, which must stay unchanged until execv() has
        // read them; the null at the end marks the end of the list.
        argv.reserve(args.size() + 1);
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // The port file appears once the service listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, so a program that dies early, or exits with 127
        // because exec failed, is noticed without waiting out the 15 seconds. The child is reaped
        // by then, so its id is cleared before the throw.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("the service exited at start:\n" + log());
        }
        if (fs::exists(portFile)) {
            m_port = std::stoi(readFile(portFile));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    stop();
    throw std::runtime_error("the service did not start listening:\n" + log());
}

ServiceProcess::~ServiceProcess() {
    stop();
    if (m_ownsWorkDir) {
        // The error_code overload reports a failed removal instead of throwing, which inside a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(m_workDir, ec);
    }
}

void ServiceProcess::stop() {
    // This guard matters beyond repeated calls: kill() with -1 signals every process the user may
    // signal, and with 0 the whole process group.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Waits without a time limit until the service has really ended, so the log is complete and a
    // restart does not overlap with the old process.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string ServiceProcess::log() const { return readFile(m_logFile); }

long ServiceProcess::peakMemoryKiB() const {
    // Works only while the service runs; after stop() the id is -1, no such file opens and the
    // result is -1. On a line such as "VmHWM:   5120 kB", stol() skips the blanks after the
    // six-character label and stops at the unit, giving 5120.
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::unique_ptr<httplib::SSLClient> ServiceProcess::client(const std::string &sourceAddress) const {
    auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
    if (!sourceAddress.empty()) {
        // Called on the new socket before it connects.
        cli->set_socket_options([sourceAddress](socket_t sock) {
            // The port stays 0, so the system picks a free source port and only the address is
            // fixed.
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, sourceAddress.c_str(), &local.sin_addr);
            if (::bind(sock, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
                ADD_FAILURE() << "cannot connect from " << sourceAddress;
        });
    }
    cli->set_ca_cert_path(caPath().c_str());
    cli->enable_server_certificate_verification(true);
    cli->set_connection_timeout(5);
    cli->set_read_timeout(10);
    return cli;
}

Reply ServiceProcess::get(const std::string &path, const std::optional<std::string> &token) const {
    return toReply(client()->Get(path.c_str(), authHeaders(token)));
}

Reply ServiceProcess::post(const std::string &path, const Json &body, const std::optional<std::string> &token) const {
    return toReply(client()->Post(path.c_str(), authHeaders(token), body.dump(), "application/json"));
}

Reply ServiceProcess::postFrom(const std::string &sourceAddress, const std::string &path, const Json &body) const {
    return toReply(client(sourceAddress)->Post(path.c_str(), body.dump(), "application/json"));
}

Reply ServiceProcess::postText(const std::string &path, const std::string &body) const {
    // The text goes out unchanged but still labelled as JSON, so malformed input can be sent under
    // the usual content type.
    return toReply(client()->Post(path.c_str(), body, "application/json"));
}

} // namespace tavero::devservice::testing
