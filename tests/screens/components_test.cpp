// The theme and the shared components as a screen sees them: the scheme's two replaced
// roles, the field's outline by focus, the main button's size, the top bar's title, and a
// font that has the symbols the desk shows.
#include "main/root_view.h"
#include "theme/brand_scheme.h"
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
    const theme::ColorScheme &seeded = theme::brandSeedScheme;
    // Walks the role table through its pointers to members, so a role added to the table is
    // checked without a change here. Colours are 0xAARRGGBB: 0xFFFF4F00 is opaque with red FF,
    // green 4F and blue 00.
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
    // The loop below finds roles that lack a property; the equal counts also rule out a property
    // that has no role.
    EXPECT_EQ(meta.propertyCount(), qsizetype(theme::colorRoles().size()));
    for (const theme::ColorRole &role : theme::colorRoles()) {
        // A string view need not end in a null character, which indexOfProperty relies on, so the
        // name is copied into a QByteArray that adds one.
        const QByteArray name(role.name.data(), qsizetype(role.name.size()));
        const int index = meta.indexOfProperty(name.constData());
        // The index is -1 for an unknown name, and reading on would give an invalid property, so
        // the test stops here.
        ASSERT_GE(index, 0) << role.name;
        EXPECT_EQ(meta.property(index).readOnGadget(&palette).value<QColor>(),
                  QColor::fromRgba(theme.values().scheme.*role.value))
            << role.name;
    }
}

TEST(ThemeTest, TheFontHasTheRupeeTimesAndMiddleDotSigns) {
    const QString family = taveroTheme().fontFamily;
    // Qt silently substitutes another font for a missing family, and the glyph checks would then
    // describe that font. Hence the stop before the metrics are made.
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << "install fonts-roboto";
    const QFontMetricsF metrics(QFont(family, 16));
    for (const char16_t sign : {u'₹', u'×', u'·'})
        EXPECT_TRUE(metrics.inFont(QChar(sign))) << int(sign);
}

// Components placed in a window the way the screens place them.
class ComponentsTest : public ::testing::Test {
protected:
    // The import path has to be set before the source, or the Tavero module in the resources is
    // not found while the QML loads. The root follows the 400 by 400 window, which gives the
    // fillWidth items a definite width. A constructor cannot use the ASSERT macros, since they
    // return a value, so failures here are only recorded.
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
    // Finds an item by its objectName. The result is null for an unknown name, and the tests use
    // it unchecked, so names must match those in the QML above.
    QQuickItem *item(const char *name) { return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    // The outline is drawn by the field's background item, so its colour, width and fill are read
    // there and not on the field.
    QQuickItem *outlineOf(const char *field) { return item(field)->property("background").value<QQuickItem *>(); }

    QQuickView view;
};

TEST_F(ComponentsTest, AFocusedFieldHasTheThickOrangeOutlineAndTheOthersTheThinStoneOne) {
    item("first")->forceActiveFocus();
    // Active focus also needs the window itself to be active, which may come only after some
    // events, so the test waits for it before reading the outline.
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
    // The title has no objectName and is found by its text among the direct children of the bar's
    // content item; a deeper one would not be found.
    for (QQuickItem *child : bar->property("contentItem").value<QQuickItem *>()->childItems())
        if (child->property("text").toString() == "Tavero") title = child;
    ASSERT_NE(title, nullptr);
    // Position and alignment are both needed: an item that starts at the left edge could still
    // centre its text within a wide box.
    EXPECT_LE(title->mapToItem(bar, QPointF(0, 0)).x(), 16.0);
    EXPECT_EQ(title->property("horizontalAlignment").toInt(), Qt::AlignLeft);
}

// An icon drawn in one colour: every pixel is that colour over the page, at the picture's
// coverage, and the icon takes its source size.
TEST(TintedIconTest, DrawsTheIconsShapeInItsColourAtItsSourceSize) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(R"(
import QtQuick
import Tavero
Rectangle {
    width: 48; height: 48; color: "white"
    TintedIcon {
        objectName: "icon"; x: 12; y: 12; color: "red"
        sourceSize.width: 24; sourceSize.height: 24
    }
})")));
    // Stops here on a QML error, because rootObject would be null below.
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *icon = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    // Set here: a data: URL cannot hold the slashes of the icon's address.
    icon->setProperty("source", QUrl(QStringLiteral("qrc:/Tavero/assets/icons/filled/home.svg")));
    EXPECT_EQ(QSizeF(icon->implicitWidth(), icon->implicitHeight()), QSizeF(24, 24));

    // The loop compares image pixels with item coordinates, which agree only at a device pixel
    // ratio of 1.
    const QImage image = view.grabWindow();
    int red = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Red over white keeps the red channel at 255 whatever the coverage, while green and
            // blue fall together: half coverage gives about (255, 128, 128). So this check and the
            // next hold for the smoothed edges too, and a pixel of another hue breaks one of them.
            EXPECT_GE(pixel.red(), 250) << x << "," << y;
            EXPECT_LE(std::abs(pixel.green() - pixel.blue()), 2) << x << "," << y;
            // The icon starts at 12 and is 24 wide and high, so it covers 12 up to but not
            // including 36 on both axes.
            const bool inBox = x >= 12 && x < 36 && y >= 12 && y < 36;
            // Almost full coverage. Smoothed edge pixels lie between the two limits and are
            // counted neither as red nor as white.
            if (pixel.green() < 5) {
                ++red;
                EXPECT_TRUE(inBox) << x << "," << y;
            } else if (pixel.green() > 250 && inBox) {
                ++white;
            }
        }
    // The box has 24 x 24 = 576 pixels. An icon that failed to load would leave no red, and a
    // plain filled square would leave no white, so both counts are needed to show a shape.
    EXPECT_GT(red, 100);   // the roof and walls
    EXPECT_GT(white, 100); // the door and the corners of the box
}

} // namespace
} // namespace tavero::test
