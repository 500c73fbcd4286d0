/*
 * Checks how host plugins register method channels in a registry and how the network link query
 * reads its answer through one. A registration stores a handler under a plugin key and a channel
 * name; invoking the channel runs the handler's coroutine, and waitFor turns its task into a value
 * or an exception. The registry tests use a local registry, while the query tests go through the
 * process-wide instance, so they clear it before and after use to keep the tests independent.
 */
#include "platform/network_links.h"
#include "platform/plugin_registration.h"
#include "platform/plugin_registry.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>

namespace tavero::platform {
namespace {

// Makes a handler that ignores the method and its arguments and answers with a fixed QStringList.
// The names live in the returned closure, not in the coroutine's frame, so the handler must stay
// alive until the coroutine has read them.
MethodHandler answering(const QStringList &names) {
    return [names](const QString &, const QVariant &) -> QCoro::Task<QVariant> {
        const QVariant answer(names);
        co_return answer;
    };
}

TEST(PluginRegistrationTest, AFailingBindingPrintsOneLineAndTheRestGoOn) {
    PluginRegistry registry;
    std::ostringstream console;
    // The failing binding stands first, so the second channel can exist only if registration
    // carries on after an exception.
    const std::array bindings{
        PluginBinding{"BrokenPlugin", [](PluginRegistry &) { throw std::runtime_error("no such device"); }},
        PluginBinding{"NetworkLinkPlugin",
                      [](PluginRegistry &r) {
                          r.registerChannel(QStringLiteral("NetworkLinkPlugin"),
                                            QString::fromLatin1(networkLinkChannel),
                                            answering({QStringLiteral("wifi")}));
                      }},
    };
    EXPECT_EQ(registerPlugins(registry, bindings, console), 1);
    // The whole output is compared: the exception's text appears in quotes, and the plugin that
    // registered well prints nothing.
    EXPECT_EQ(console.str(),
              "Plugin BrokenPlugin failed to register: \"no such device\". The application may not function as "
              "expected until you remove this plugin from the project's dependencies.\n");
    EXPECT_TRUE(registry.hasChannel(QString::fromLatin1(networkLinkChannel)));
}

TEST(PluginRegistryTest, KeysAndChannelsAreDistinct) {
    PluginRegistry registry;
    registry.registerChannel(QStringLiteral("A"), QStringLiteral("a/channel"), answering({}));
    // Each attempt repeats just one of the two names, here the key with a new channel and below
    // the channel with a new key, so each exception can come only from that one clash.
    EXPECT_THROW(registry.registerChannel(QStringLiteral("A"), QStringLiteral("b/channel"), answering({})),
                 std::invalid_argument);
    EXPECT_THROW(registry.registerChannel(QStringLiteral("B"), QStringLiteral("a/channel"), answering({})),
                 std::invalid_argument);
}

TEST(PluginRegistryTest, AMissingChannelFails) {
    PluginRegistry registry;
    // The call and the wait are both inside the macro, so the exception counts whether it is
    // thrown at the call or carried by the task.
    EXPECT_THROW(tavero::test::waitFor(registry.invokeMethod(QStringLiteral("nothing"), QStringLiteral("check"))),
                 MissingPluginException);
}

TEST(LinkQueryTest, AsksTheHostPluginOverItsChannel) {
    PluginRegistry &shared = PluginRegistry::instance();
    shared.clear();
    // The same query object is used before and after the plugin registers, so it must look the
    // channel up at each check and not remember that it was absent.
    PluginLinkQuery query;
    EXPECT_THROW(tavero::test::waitFor(query.check()), MissingPluginException); // no host: counts as a link
    shared.registerChannel(QStringLiteral("NetworkLinkPlugin"), QString::fromLatin1(networkLinkChannel),
                           answering({QStringLiteral("wifi"), QStringLiteral("ethernet")}));
    EXPECT_EQ(tavero::test::waitFor(query.check()), (QStringList{QStringLiteral("wifi"), QStringLiteral("ethernet")}));
    shared.clear();
}

TEST(LinkQueryTest, AnAnswerThatIsNotAListOfNamesIsAFailedQuery) {
    PluginRegistry &shared = PluginRegistry::instance();
    shared.clear();
    PluginLinkQuery query;
    const QVariantList names = {QStringLiteral("wifi"), QStringLiteral("none")};
    const QVariantList mixed = {QStringLiteral("wifi"), 3};
    // Some wrong answers would pass a plain QVariant conversion: a single text converts to a list
    // of one, and the number 3 to the text "3". The query therefore has to check the type of the
    // answer and of its elements before converting.
    const struct {
        const char *name;
        QVariant answer;
        std::optional<QStringList> expected; // nullopt: the query fails
    } cases[] = {
        {"a list of texts", QVariant(names), QStringList{QStringLiteral("wifi"), QStringLiteral("none")}},
        {"one text", QVariant(QStringLiteral("wifi")), std::nullopt},
        {"a number", QVariant(0), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
        {"a list with a number", QVariant(mixed), std::nullopt},
    };
    for (const auto &c : cases) {
        // Needed in each round, since registering the same key or channel again throws.
        shared.clear();
        shared.registerChannel(
            QStringLiteral("NetworkLinkPlugin"), QString::fromLatin1(networkLinkChannel),
            [answer = c.answer](const QString &, const QVariant &) -> QCoro::Task<QVariant> { co_return answer; });
        if (c.expected)
            EXPECT_EQ(tavero::test::waitFor(query.check()), *c.expected) << c.name;
        else
            EXPECT_ANY_THROW(tavero::test::waitFor(query.check())) << c.name;
    }
    shared.clear();
}

// One name other than "none" is enough for a link, even an unfamiliar kind such as "other". An
// empty list and repeated "none" entries both mean no link.
TEST(LinkQueryTest, NoneOrNothingMeansNoLink) {
    EXPECT_FALSE(anyLinkUp({}));
    EXPECT_FALSE(anyLinkUp({QStringLiteral("none")}));
    EXPECT_FALSE(anyLinkUp({QStringLiteral("none"), QStringLiteral("none")}));
    EXPECT_TRUE(anyLinkUp({QStringLiteral("none"), QStringLiteral("other")}));
    EXPECT_TRUE(anyLinkUp({QStringLiteral("ethernet")}));
}

} // namespace
} // namespace tavero::platform
