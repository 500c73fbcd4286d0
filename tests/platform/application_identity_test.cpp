// A release and a development build keep apart: each build's identity follows from its
// service origin and extra CA, and names the folder of its cache file.
#include "cache/local_cache.h"
#include "platform/application_identity.h"
#include "tavero/build_config.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string_view>

namespace tavero::platform {
namespace {

// A PEM frame around a four-character body rather than a usable certificate. The cases that pass
// it rely only on the extra CA being non-empty.
constexpr std::string_view somePem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

// One build configuration and the identity it must get. The views point at string literals or at
// somePem, which last for the whole program, so copying a case into the test parameters leaves
// nothing dangling.
struct IdentityCase {
    // Becomes the last part of the GoogleTest name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    std::string_view baseUrl;
    std::string_view extraCaPem;
    std::string_view applicationId;
    std::string_view windowTitle;
};

class ApplicationIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ApplicationIdentityTest, FollowsTheServiceOriginAndTheExtraCa) {
    const IdentityCase &c = GetParam();
    const ApplicationIdentity identity = identityFor(c.baseUrl, c.extraCaPem);
    // Both sides are string views, so the texts are compared and not the addresses of two
    // literals.
    EXPECT_EQ(std::string_view(identity.applicationId), c.applicationId);
    EXPECT_EQ(std::string_view(identity.windowTitle), c.windowTitle);
    // The flag has no column of its own: it is expected to be true for each id but the release
    // one. Release expects false, and LocalService, with com.tavero.desk.dev, expects true.
    EXPECT_EQ(identity.development, c.applicationId != "com.tavero.desk");
}

// Only the production origin with an empty extra CA gives the release identity. Each other case
// changes at least one part of that: the CA, the host or the port. ProductionHostOtherPort shows
// that the host name alone is not enough, since adding :8443 already makes a development build.
INSTANTIATE_TEST_SUITE_P(Builds, ApplicationIdentityTest,
                         ::testing::Values(IdentityCase{"Release", "https://api.tavero.in", "", "com.tavero.desk",
                                                        "Tavero"},
                                           IdentityCase{"ProductionWithExtraCa", "https://api.tavero.in", somePem,
                                                        "com.tavero.desk.dev", "Tavero (development)"},
                                           IdentityCase{"LocalService", "https://127.0.0.1:8443", "",
                                                        "com.tavero.desk.dev", "Tavero (development)"},
                                           IdentityCase{"LocalServiceWithCa", "https://127.0.0.1:8443", somePem,
                                                        "com.tavero.desk.dev", "Tavero (development)"},
                                           IdentityCase{"ProductionHostOtherPort", "https://api.tavero.in:8443", "",
                                                        "com.tavero.desk.dev", "Tavero (development)"},
                                           IdentityCase{"OtherHost", "https://staging.tavero.in", "",
                                                        "com.tavero.desk.dev", "Tavero (development)"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ApplicationDataPathTest, ReleaseAndDevelopmentUseFoldersOfTheirOwn) {
    // Asked of Qt at run time, because the data folder depends on the platform, the environment
    // and Qt's test mode. The code under test runs in the same process, so both see the same base.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString release = applicationSupportDirectory(identityFor("https://api.tavero.in", ""));
    const QString development = applicationSupportDirectory(identityFor("https://127.0.0.1:8443", ""));
    // The release's folder and file are fixed names: a release finds the file any release
    // wrote.
    EXPECT_EQ(release, base + QStringLiteral("/com.tavero.desk"));
    // The two folders are siblings under the base, neither inside the other, so the two kinds of
    // build never share a cache file.
    EXPECT_EQ(development, base + QStringLiteral("/com.tavero.desk.dev"));
    EXPECT_EQ(QDir(release).filePath(QString::fromLatin1(LocalCache::fileName)),
              base + QStringLiteral("/com.tavero.desk/tavero_local.db"));
}

// The expected identity is computed from the same build constants, not written out, so this holds
// whichever origin and CA the tests were compiled with. It ties the overloads without arguments to
// the ones that take an identity.
TEST(ApplicationDataPathTest, ThisBuildsFolderFollowsItsIdentity) {
    const ApplicationIdentity built = identityFor(build::baseUrl, build::extraCaPem);
    EXPECT_EQ(std::string_view(applicationIdentity().applicationId), std::string_view(built.applicationId));
    EXPECT_EQ(applicationSupportDirectory(), applicationSupportDirectory(built));
}

TEST(ApplicationDataPathTest, UsesTheApplicationIdFolderOfTheDataDirectory) {
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/com.tavero.desk");
    EXPECT_EQ(applicationSupportDirectory(), expected);
}

} // namespace
} // namespace tavero::platform
