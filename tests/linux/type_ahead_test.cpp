// The real tavero_app, signed out, on a private Xvfb display: digits typed from the moment
// its window is mapped, before its first frame is drawn, all end up in the login screen's
// mobile number field, in order.
#include "support/x_typist.h"
#include "x_display.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tavero::test::XTypist;
using tavero::test::XvfbDisplay;

TEST(TypeAheadTest, DigitsTypedFromTheMomentTheWindowMapsAllReachTheMobileNumberField) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
    XvfbDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    XTypist typist(display.name().toLocal8Bit().constData());
    ASSERT_TRUE(typist.ok());

    QTemporaryDir data; // an empty cache: the app starts signed out
    QProcess app;
    app.setProcessEnvironment(display.appEnvironment(data.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // Asked without pause, so the keys go out the moment the window is mapped.
    std::optional<tavero::test::XWindow> window;
    const QDeadlineTimer mapped(15000);
    while (!(window = typist.mappedWindow()) && !mapped.hasExpired()) {
    }
    ASSERT_TRUE(window.has_value()) << "no window was mapped";
    typist.focus(*window); // as a window manager gives a new window the keyboard
    const std::string digits = "987654321098";
    for (const char digit : digits)
        typist.typeDigit(digit - '0');

    // The field's text, copied out once the login screen holds it.
    std::string text;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            typist.copyAll();
            text = typist.clipboard(500);
            return text.size() >= digits.size();
        },
        15000));
    EXPECT_EQ(text, digits);

    app.terminate();
    if (!app.waitForFinished(10000)) app.kill();
}

} // namespace
