// The monitor and the plug-in on this machine's own interfaces, whatever they are.

#include "network_link_monitor.h"
#include "network_link_plugin.h"

#include "platform/plugin_registry.h"

#include <gtest/gtest.h>

#include "support/wait_for.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace tavero::linuxhost {
namespace {

// Either exactly "none", or a non-empty selection of the four kinds in their fixed order.
::testing::AssertionResult isWellFormedAnswer(const QStringList &names) {
    if (names == QStringList{QStringLiteral("none")}) return ::testing::AssertionSuccess();
    const QStringList order{QStringLiteral("wifi"), QStringLiteral("mobile"), QStringLiteral("ethernet"),
                            QStringLiteral("other")};
    qsizetype previous = -1;
    for (const QString &name : names) {
        const qsizetype position = order.indexOf(name);
        if (position <= previous)
            return ::testing::AssertionFailure()
                   << "out of order, repeated or unknown: " << names.join(QLatin1Char(',')).toStdString();
        previous = position;
    }
    if (names.isEmpty()) return ::testing::AssertionFailure() << "empty answer";
    return ::testing::AssertionSuccess();
}

TEST(NetworkLinkPluginTest, CheckAnswersAStringListOfLinkNames) {
    platform::PluginRegistry registry;
    registerNetworkLinkPlugin(registry);
    ASSERT_TRUE(registry.hasChannel(QStringLiteral("tavero/network_link")));

    const QVariant answer =
        test::waitFor(registry.invokeMethod(QStringLiteral("tavero/network_link"), QStringLiteral("check")));
    ASSERT_EQ(answer.metaType(), QMetaType::fromType<QStringList>());
    EXPECT_TRUE(isWellFormedAnswer(answer.toStringList()));
}

TEST(NetworkLinkPluginTest, OtherMethodsAreMissing) {
    platform::PluginRegistry registry;
    registerNetworkLinkPlugin(registry);
    EXPECT_THROW(test::waitFor(registry.invokeMethod(QStringLiteral("tavero/network_link"), QStringLiteral("Check"))),
                 platform::MissingPluginException);
}

TEST(NetworkLinkPluginTest, RegistersUnderItsOwnKey) {
    platform::PluginRegistry registry;
    registerNetworkLinkPlugin(registry);
    // The key is taken now, so a second plug-in under it is refused even on another channel.
    EXPECT_THROW(registry.registerChannel(
                     QStringLiteral("NetworkLinkPlugin"), QStringLiteral("elsewhere"),
                     [](const QString &, const QVariant &) -> QCoro::Task<QVariant> { co_return QVariant(); }),
                 std::invalid_argument);
}

TEST(NetworkLinkMonitorTest, StopsPromptlyRightAfterStarting) {
    // Destroying the monitor while its first dump may still be under way must not hang.
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round)
        NetworkLinkMonitor monitor;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(NetworkLinkMonitorTest, AnswersFromTheFirstPicture) {
    const NetworkLinkMonitor monitor;
    EXPECT_TRUE(isWellFormedAnswer(monitor.linkNames()));
}

} // namespace
} // namespace tavero::linuxhost
