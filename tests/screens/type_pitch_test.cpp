// Type as drawn: the distance between the lines of wrapped and multi-line texts, measured
// in a picture of the real screens, is the font size times the design's factor; the login
// column stands on whole pixels.
#include "main/root_view.h"
#include "screen_fixture.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>

#include <cmath>

namespace tavero::test {
namespace {

// The first row of ink of each line of text in `area` of `image`: runs of rows holding
// pixels far from the background colour, which is read at the area's top-left corner.
std::vector<int> lineTops(const QImage &image, QRect area) {
    const QColor background = image.pixelColor(area.topLeft());
    auto isInk = [&](QColor c) {
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) >
               120;
    };
    std::vector<int> tops;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = isInk(image.pixelColor(x, y));
        if (ink && !inLine) tops.push_back(y);
        inLine = ink;
    }
    return tops;
}

class TypePitchTest : public ScreenTest {
protected:
    TypePitchTest() {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(421, 900); // narrow, so the tagline wraps; odd, so centring meets half pixels
        showRoot(view, *session);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_TRUE(eventually([&] { return findShown(view.rootObject(), QStringLiteral("loginScreen")); }));
        EXPECT_TRUE(nextFrame(view));
    }

    // The shown item of that name (lists keep unused delegates, hidden, for reuse).
    QQuickItem *item(const char *name) const {
        QQuickItem *found = findShown(view.rootObject(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QQuickItem *findShown(QQuickItem *from, const QString &name) {
        if (!from || !from->isVisible()) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findShown(child, name)) return found;
        return nullptr;
    }
    // The pitch of the lines of text item `text`, in device-independent pixels, from the
    // first line's top to the last one's; and how many lines it found.
    std::pair<double, std::size_t> measuredPitch(QQuickItem *text) {
        const QImage image = view.grabWindow();
        const qreal ratio = image.devicePixelRatio();
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        const QRect area((box.topLeft() * ratio).toPoint(), (box.bottomRight() * ratio).toPoint() - QPoint(1, 1));
        const std::vector<int> tops = lineTops(image, area);
        if (tops.size() < 2) return {0, tops.size()};
        return {(tops.back() - tops.front()) / ratio / double(tops.size() - 1), tops.size()};
    }

    QQuickView view;
};

TEST_F(TypePitchTest, TheTaglineLinesStandOnePointThreeFiveTimesTheFontSizeApart) {
    QQuickItem *tagline = item("loginTagline");
    const auto [pitch, lines] = measuredPitch(tagline);
    ASSERT_GE(lines, 2U) << "the tagline does not wrap at this width";
    EXPECT_NEAR(pitch, 14 * 1.35, 1.0);
}

TEST_F(TypePitchTest, TheLoginColumnStandsOnWholePixels) {
    for (const char *name : {"loginTabs", "phoneField", "phoneButton"}) {
        const QPointF at = item(name)->mapToScene(QPointF(0, 0));
        EXPECT_EQ(at.x(), std::round(at.x())) << name;
        EXPECT_EQ(at.y(), std::round(at.y())) << name;
    }
}

TEST_F(TypePitchTest, TheMorePanelAndTheOfflineNoteStandOnePointFourTimesTheFontSizeApart) {
    server.route({{"/api/native/login", ScriptedReply::json(200, R"({"token":"tok","user":{"name":"Ananya"},
                    "venue":{"name":"Saffron","slug":"saffron-table","product":"desk","planOpen":true}})")},
                  {"/api/native/me", ScriptedReply::json(503, R"({"error":"Down for maintenance."})")}});
    test::waitFor(session->login(QStringLiteral("owner@saffron.in"), QStringLiteral("secret")));
    ASSERT_TRUE(eventually([&] { return findShown(view.rootObject(), QStringLiteral("homeScreen")) != nullptr; }));
    // The shown panel text, once it holds `part`, in a frame drawn after it.
    const auto shownText = [&](const QString &part) -> QQuickItem * {
        QQuickItem *found = nullptr;
        const bool shown = eventually([&] {
            found = findShown(view.rootObject(), QStringLiteral("infoCardText"));
            return found && found->property("text").toString().contains(part);
        });
        return shown && nextFrame(view) ? found : nullptr;
    };

    // Home, offline: the "Local desk cache" note wraps over several lines.
    QTest::keyClick(&view, Qt::Key_1, Qt::ControlModifier);
    QQuickItem *note = shownText(QStringLiteral("this device"));
    ASSERT_TRUE(note);
    auto [notePitch, noteLines] = measuredPitch(note);
    ASSERT_GE(noteLines, 2U);
    EXPECT_NEAR(notePitch, 14 * 1.4, 1.0);

    // More: slug, product, plan and the closing note, one per line.
    QTest::keyClick(&view, Qt::Key_4, Qt::ControlModifier);
    QQuickItem *more = shownText(QStringLiteral("saffron-table"));
    ASSERT_TRUE(more);
    auto [morePitch, moreLines] = measuredPitch(more);
    ASSERT_GE(moreLines, 4U);
    EXPECT_NEAR(morePitch, 14 * 1.4, 1.0);
}

} // namespace
} // namespace tavero::test
