// The reference for start-up figures: the least a Qt Quick window can do. One QQuickView,
// the size and colour of the app's main window, holding a Rectangle, a Text and one focused
// TextInput (what typing goes into), built like the app (Release, same Qt, same display).
// Runs until it is closed or killed.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setTitle(QStringLiteral("Tavero"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0xFF, 0xF7, 0xF0));
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    color: "#FFF7F0"
    Text { anchors.centerIn: parent; text: "Tavero"; font.pixelSize: 28; color: "#201A17" }
    TextInput {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 + 40
        width: 280
        font.pixelSize: 16
        color: "#201A17"
        focus: true
    }
}
)",
                      QUrl(QStringLiteral("bare_window.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, root);
    QRect frame(QPoint(0, 0), QSize(1180, 800));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    view.setGeometry(frame);
    view.show();
    return app.exec();
}
