#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavero::devservice::testing {

using Json = nlohmann::ordered_json;

// One reply as a test sees it. ok is false when the exchange itself failed (no reply).
// Its implicit noexcept members reach nlohmann::json's, whose code (the destructor frees
// children through a std::vector) clang-tidy sees may throw.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Reply {
    bool ok = false;
    int status = 0;
    std::string contentType;
    std::string body;
    Json json;
};

// The real tavero_devservice program, started on a free port with a state directory of its
// own and its stderr captured, stopped (SIGTERM) when the object goes.
class ServiceProcess {
public:
    // mode: "dev" or "test". stateDir: reuse a directory (for restarts); empty makes a fresh one.
    // extraArgs: more of the program's options, such as a shorter --request-deadline-ms.
    explicit ServiceProcess(const std::string &mode = "test", std::filesystem::path stateDir = {},
                            const std::vector<std::string> &extraArgs = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    void stop();

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] const std::filesystem::path &stateDir() const { return m_stateDir; }
    [[nodiscard]] std::filesystem::path caPath() const { return m_stateDir / "ca.pem"; }
    // The service's peak resident memory so far (VmHWM), in KiB.
    [[nodiscard]] long peakMemoryKiB() const;
    // Everything the service wrote to stderr so far.
    [[nodiscard]] std::string log() const;

    // A client that verifies the server against the service's own certificate. sourceAddress:
    // the loopback address it connects from (any of 127.0.0.0/8), so that a test can stand for
    // several client addresses; empty leaves the choice to the system (127.0.0.1).
    [[nodiscard]] std::unique_ptr<httplib::SSLClient> client(const std::string &sourceAddress = {}) const;

    Reply get(const std::string &path, const std::optional<std::string> &token = std::nullopt) const;
    Reply post(const std::string &path, const Json &body, const std::optional<std::string> &token = std::nullopt) const;
    // The same, sent from another loopback address.
    Reply postFrom(const std::string &sourceAddress, const std::string &path, const Json &body) const;
    // A raw body, for requests that are not JSON.
    Reply postText(const std::string &path, const std::string &body) const;

private:
    std::filesystem::path m_workDir; // removed at the end when the test made it
    std::filesystem::path m_stateDir;
    std::filesystem::path m_logFile;
    bool m_ownsWorkDir = false;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace tavero::devservice::testing
