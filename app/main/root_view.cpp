#include "main/root_view.h"

#include "main/sliced_incubation.h"
#include "platform/application_identity.h"
#include "session/session_controller.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace tavero {

void showRoot(QQuickView &view, SessionController &session, bool holdFirstScreen) {
    // Plain Text items take the application font: make it the theme's family.
    QFont font = QGuiApplication::font();
    if (font.family() != theme::taveroTheme().fontFamily) {
        font.setFamily(theme::taveroTheme().fontFamily);
        QGuiApplication::setFont(font);
    }
    view.setTitle(QString::fromUtf8(platform::applicationIdentity().windowTitle));
    view.setColor(theme::taveroTheme().pageBackground);
    // Qt.quit() (the Quit shortcut) ends the event loop normally, with status 0.
    QObject::connect(view.engine(), &QQmlEngine::quit, &view, [] { QCoreApplication::quit(); });
    // The module "Tavero" lives in the library's resources under qrc:/Tavero.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    incubateInShortSlices(view);
    view.setInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
                               {QStringLiteral("holdingFirstScreen"), holdFirstScreen}});
    view.setSource(QUrl(QString::fromLatin1(rootUrl)));
}

void releaseFirstScreen(QQuickView &view) {
    if (QQuickItem *root = view.rootObject()) root->setProperty("holdingFirstScreen", false);
}

void showStartupFailure(QQuickView &view, const QString &reason, const QString &filePath, const QString &advice) {
    QQuickItem *root = view.rootObject();
    if (!root) return;
    // The reason last: setting it turns the root to the failure screen, which takes the rest.
    root->setProperty("startupFailureFile", filePath);
    root->setProperty("startupFailureAdvice",
                      advice.isEmpty() ? QStringLiteral("Tavero changed nothing that the file holds; at most it made "
                                                        "the file private to your user account. Check that the file "
                                                        "and its folder can be read and written, then start Tavero "
                                                        "again.")
                                       : advice);
    root->setProperty("startupFailure", reason);
}

} // namespace tavero
