/*
 * Turns the command line into an Options value, or throws std::invalid_argument with a message
 * naming what was wrong. Each argument is split into a name and an optional inline value, then
 * matched against the known flags, and the number and mode helpers check the text they are given.
 * A flag given twice keeps its last value. The default state directory is worked out separately
 * and passed in, so parsing itself reads no environment.
 */
#include "options.h"

#include <charconv>
#include <stdexcept>

namespace tavero::devservice {

std::filesystem::path defaultStateDir(const char *xdgStateHome, const char *home) {
    // The XDG rules ignore relative values.
    if (xdgStateHome && xdgStateHome[0] == '/') return std::filesystem::path(xdgStateHome) / "tavero-devservice";
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".local/state/tavero-devservice";
    // An empty path means there is no default; parseOptions refuses it unless --state-dir supplies
    // one.
    return {};
}

namespace {

int parsePort(const std::string &text) {
    int port = -1;
    // from_chars skips no white space and takes no plus sign, and it reports a number too large
    // for int through ec. It stops quietly at the first character that does not fit, so "80x"
    // parses as 80 and only the test on end rejects it.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        throw std::invalid_argument("--port takes a number from 0 to 65535, got '" + text + "'");
    return port;
}

int parseMilliseconds(const std::string &name, const std::string &text) {
    int ms = 0;
    // Parsed as strictly as a port, but 0 is refused here; the upper bound is ten minutes.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (ec != std::errc() || end != text.data() + text.size() || ms < 1 || ms > 600000)
        throw std::invalid_argument(name + " takes a number of milliseconds from 1 to 600000, got '" + text + "'");
    return ms;
}

Mode parseMode(const std::string &text) {
    if (text == "dev") return Mode::Dev;
    if (text == "test") return Mode::Test;
    throw std::invalid_argument("--mode takes dev or test, got '" + text + "'");
}

} // namespace

Options parseOptions(const std::vector<std::string> &args, const std::filesystem::path &defaultDir) {
    Options options;
    options.stateDir = defaultDir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Both "--flag value" and "--flag=value" are accepted.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--demo-password=a=b" gives the value "a=b". Arguments
        // without the leading "--" are never split, which leaves "-h=x" whole and therefore
        // unknown.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Captures i by reference: taking the next argument also moves the loop past it, so a
        // branch must call this once at most. The next argument is taken whatever it looks like,
        // so "--port --help" fails as a bad port number and does not show the help.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
            return args[++i];
        };
        if (name == "--state-dir") {
            options.stateDir = value();
        } else if (name == "--port") {
            options.port = parsePort(value());
        } else if (name == "--mode") {
            options.mode = parseMode(value());
        } else if (name == "--port-file") {
            options.portFile = std::filesystem::path(value());
        } else if (name == "--demo-password") {
            options.demoPassword = value();
            if (options.demoPassword.size() < 8)
                throw std::invalid_argument("--demo-password needs at least 8 characters");
        } else if (name == "--request-deadline-ms") {
            // The flag's name goes along because the helper puts it in its error message.
            options.requestDeadlineMs = parseMilliseconds(name, value());
        } else if (name == "--print-ca-path" && !inlineValue) {
            // Flags that take no value match only without an inline one, so "--print-ca-path=x"
            // ends as an unknown argument.
            options.printCaPath = true;
        } else if ((name == "--help" || name == "-h") && !inlineValue) {
            options.help = true;
        } else {
            throw std::invalid_argument("unknown argument '" + arg + "' (see --help)");
        }
    }
    // Tested after the loop, since --state-dir may fill in a missing default. An empty
    // "--state-dir=" is refused here too.
    if (options.stateDir.empty())
        throw std::invalid_argument("no state directory: set HOME or XDG_STATE_HOME, or pass --state-dir");
    return options;
}

std::string usageText() {
    return "Usage: tavero_devservice [--state-dir DIR] [--port N] [--mode dev|test] [--port-file FILE]\n"
           "                         [--demo-password PW] [--request-deadline-ms N] [--print-ca-path]\n"
           "\n"
           "Local HTTPS stand-in for the Tavero service, on 127.0.0.1 only.\n"
           "  --state-dir DIR   certificate, key and database (default $XDG_STATE_HOME/tavero-devservice\n"
           "                    or ~/.local/state/tavero-devservice)\n"
           "  --port N          port to listen on (default 8443; 0 picks a free one)\n"
           "  --mode dev|test   test mode adds the /__test/ switches (default dev)\n"
           "  --port-file FILE  write the port there once listening\n"
           "  --demo-password PW  the demo account's password in a fresh state directory (default tavero-demo)\n"
           "  --request-deadline-ms N  time a client has for the TLS handshake and a request's head, and\n"
           "                    again for its body (default 10000)\n"
           "  --print-ca-path   create the certificate if needed, print its path and exit\n";
}

} // namespace tavero::devservice
