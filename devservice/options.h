#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavero::devservice {

enum class Mode { Dev, Test };

// The command line of tavero_devservice.
struct Options {
    std::filesystem::path stateDir;
    int port = 8443; // 0 picks a free port
    Mode mode = Mode::Dev;
    std::optional<std::filesystem::path> portFile;
    bool printCaPath = false;
    // The demo account's password, set when a fresh state directory is seeded.
    std::string demoPassword = "tavero-demo";
    // How long a client has to finish the TLS handshake and send a request's head, and again
    // for its body.
    int requestDeadlineMs = 10000;
    bool help = false;
};

// Where the state lives when --state-dir is not given: $XDG_STATE_HOME/tavero-devservice, or
// ~/.local/state/tavero-devservice. The arguments are the values of those variables (or null).
std::filesystem::path defaultStateDir(const char *xdgStateHome, const char *home);

// Parses the arguments after the program name. Throws std::invalid_argument with a message
// fit for the terminal when an argument is unknown or malformed.
Options parseOptions(const std::vector<std::string> &args, const std::filesystem::path &defaultDir);

std::string usageText();

} // namespace tavero::devservice
