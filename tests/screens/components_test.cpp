// The theme and the shared components as a screen sees them: the scheme's two replaced
// roles, the field's outline by focus, the main button's size, the top bar's title, and a
// font that has the symbols the desk shows.
#include "main/root_view.h"
#include "theme/theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace tavero::test {
namespace {

using theme::taveroTheme;

TEST(ThemeTest, PrimaryIsTheBrandOrangeAndSurfaceIsWhiteWhileOtherRolesFollowTheSeed) {
    const theme::ThemeValues values = taveroTheme();
    const theme::ColorScheme seeded = theme::tonalSpotLightScheme(theme::brandOrange);
    for (const theme::ColorRole &role : theme::colorRoles()) {
        const std::uint32_t expected = role.name == "primary"   ? 0xFFFF4F00u
                                       : role.name == "surface" ? 0xFFFFFFFFu
                                                                : seeded.*role.value;
        EXPECT_EQ(values.scheme.*role.value, expected) << role.name;
    }
}

// QML reads the roles by their Material names from Theme.color.
TEST(ThemeTest, EveryColourRoleReachesQmlByItsName) {
    const theme::Theme theme;
    const theme::ColorPalette palette = theme.color();
    const QMetaObject &meta = theme::ColorPalette::staticMetaObject;
    EXPECT_EQ(meta.propertyCount(), qsizetype(theme::colorRoles().size()));
    for (const theme::ColorRole &role : theme::colorRoles()) {
        const QByteArray name(role.name.data(), qsizetype(role.name.size()));
        const int index = meta.indexOfProperty(name.constData());
        ASSERT_GE(index, 0) << role.name;
        EXPECT_EQ(meta.property(index).readOnGadget(&palette).value<QColor>(),
                  QColor::fromRgba(theme.values().scheme.*role.value))
            << role.name;
    }
}

TEST(ThemeTest, TheFontHasTheRupeeTimesAndMiddleDotSigns) {
    const QString family = taveroTheme().fontFamily;
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << "install fonts-roboto";
    const QFontMetricsF metrics(QFont(family, 16));
    for (const char16_t sign : {u'₹', u'×', u'·'})
        EXPECT_TRUE(metrics.inFont(QChar(sign))) << int(sign);
}

// Components placed in a window the way the screens place them.
class ComponentsTest : public ::testing::Test {
protected:
    ComponentsTest() {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(400, 400);
        view.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(R"(
import QtQuick
import QtQuick.Layouts
import Tavero
ColumnLayout {
    TopBar { objectName: "bar"; Layout.fillWidth: true; title: "Tavero" }
    TextInputField { objectName: "first"; Layout.fillWidth: true; label: "Email" }
    TextInputField { objectName: "second"; Layout.fillWidth: true; label: "Password" }
    FilledButton { objectName: "button"; Layout.fillWidth: true; text: "Log in" }
    Item { Layout.fillHeight: true }
})")));
        EXPECT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem *item(const char *name) { return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    QQuickItem *outlineOf(const char *field) { return item(field)->property("background").value<QQuickItem *>(); }

    QQuickView view;
};

TEST_F(ComponentsTest, AFocusedFieldHasTheThickOrangeOutlineAndTheOthersTheThinStoneOne) {
    item("first")->forceActiveFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("first")->hasActiveFocus(); }));
    EXPECT_EQ(outlineOf("first")->property("outline").value<QColor>(), QColor(0xFF, 0x4F, 0x00));
    EXPECT_DOUBLE_EQ(outlineOf("first")->property("outlineWidth").toDouble(), 1.4);
    EXPECT_EQ(outlineOf("second")->property("outline").value<QColor>(), QColor(0xE7, 0xE5, 0xE4));
    EXPECT_DOUBLE_EQ(outlineOf("second")->property("outlineWidth").toDouble(), 1.0);
    for (const char *field : {"first", "second"})
        EXPECT_EQ(outlineOf(field)->property("fill").value<QColor>(), QColor(Qt::white)) << field;
}

TEST_F(ComponentsTest, TheFilledButtonTakesTheFullWidthAndIsAtLeast52High) {
    EXPECT_DOUBLE_EQ(item("button")->width(), view.rootObject()->width());
    EXPECT_GE(item("button")->height(), 52);
}

TEST_F(ComponentsTest, TheTopBarTitleStaysAtTheStartWithoutActions) {
    QQuickItem *bar = item("bar");
    QQuickItem *title = nullptr;
    for (QQuickItem *child : bar->property("contentItem").value<QQuickItem *>()->childItems())
        if (child->property("text").toString() == "Tavero") title = child;
    ASSERT_NE(title, nullptr);
    EXPECT_LE(title->mapToItem(bar, QPointF(0, 0)).x(), 16.0);
    EXPECT_EQ(title->property("horizontalAlignment").toInt(), Qt::AlignLeft);
}

} // namespace
} // namespace tavero::test
