/*
 * Checks how command-line arguments become an options value, and where state is kept when no flag
 * says so. The parser takes the arguments and a fallback directory, so these tests need neither a
 * real environment nor a real home. Bad input must surface as std::invalid_argument. The directory
 * helper returns an empty result when it has nothing to build on, and the parser in turn refuses
 * an empty fallback.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace tavero::devservice {
namespace {

TEST(Options, DefaultsToDevModeOnTheFixedPort) {
    const Options options = parseOptions({}, "/home/a/.local/state/tavero-devservice");
    EXPECT_EQ(options.mode, Mode::Dev);
    EXPECT_EQ(options.port, 8443);
    EXPECT_EQ(options.stateDir, "/home/a/.local/state/tavero-devservice");
    EXPECT_FALSE(options.portFile);
    EXPECT_EQ(options.demoPassword, "tavero-demo");
    EXPECT_EQ(options.requestDeadlineMs, 10000);
}

TEST(Options, ReadsEveryFlagInBothSpellings) {
    // Mixes `--flag value` with `--flag=value`. The fallback directory is empty here, which is
    // accepted because --state-dir supplies one.
    const Options options =
        parseOptions({"--state-dir", "/tmp/s", "--port=0", "--mode", "test", "--port-file=/tmp/p", "--print-ca-path",
                      "--demo-password=chai-and-samosa", "--request-deadline-ms", "250"},
                     "");
    EXPECT_EQ(options.stateDir, "/tmp/s");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.mode, Mode::Test);
    EXPECT_EQ(options.portFile, std::filesystem::path("/tmp/p"));
    EXPECT_TRUE(options.printCaPath);
    EXPECT_EQ(options.demoPassword, "chai-and-samosa");
    EXPECT_EQ(options.requestDeadlineMs, 250);
}

class BadArguments : public ::testing::TestWithParam<std::vector<std::string>> {};
TEST_P(BadArguments, AreRefused) { EXPECT_THROW(parseOptions(GetParam(), "/s"), std::invalid_argument); }
// 65536 is one past the largest port. `8x` and `1s` start with digits, so a parser that stops at
// the first other character would wrongly accept them.
INSTANTIATE_TEST_SUITE_P(Table, BadArguments,
                         ::testing::Values(std::vector<std::string>{"--port", "65536"},
                                           std::vector<std::string>{"--port", "8x"}, std::vector<std::string>{"--port"},
                                           std::vector<std::string>{"--mode", "prod"},
                                           std::vector<std::string>{"--verbose"},
                                           std::vector<std::string>{"--demo-password", "short"},
                                           std::vector<std::string>{"--request-deadline-ms", "0"},
                                           std::vector<std::string>{"--request-deadline-ms", "1s"}));

TEST(Options, NeedsSomewhereToKeepState) { EXPECT_THROW(parseOptions({}, ""), std::invalid_argument); }

TEST(DefaultStateDir, PrefersAnAbsoluteXdgStateHome) {
    EXPECT_EQ(defaultStateDir("/x/state", "/home/a"), "/x/state/tavero-devservice");
    // A relative XDG value is ignored in favour of the home directory.
    EXPECT_EQ(defaultStateDir("relative", "/home/a"), "/home/a/.local/state/tavero-devservice");
    EXPECT_EQ(defaultStateDir(nullptr, nullptr), "");
}

} // namespace
} // namespace tavero::devservice
