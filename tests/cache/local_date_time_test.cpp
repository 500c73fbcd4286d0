#include "cache/local_date_time.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavero {
namespace {

TEST(LocalDateTimeTest, WritesMillisecondsWithoutAZone) {
    const QDateTime time(QDate(2025, 1, 31), QTime(9, 5, 3, 250), Qt::LocalTime);
    EXPECT_EQ(toIsoLocalText(time), QStringLiteral("2025-01-31T09:05:03.250"));
    EXPECT_EQ(toIsoLocalText(QDateTime(QDate(2026, 12, 22), QTime(23, 59, 59, 0), Qt::LocalTime)),
              QStringLiteral("2026-12-22T23:59:59.000"));
}

TEST(LocalDateTimeTest, ReadsBackWhatItWrote) {
    const QDateTime time(QDate(2025, 1, 31), QTime(9, 5, 3, 250), Qt::LocalTime);
    EXPECT_EQ(parseIsoDateTime(toIsoLocalText(time)), time);
}

TEST(LocalDateTimeTest, ReadsOtherIsoForms) {
    const QDateTime local(QDate(2025, 1, 31), QTime(9, 5, 3, 250), Qt::LocalTime);
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-01-31T09:05:03.250123")), local);
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-01-31 09:05:03.25")), local);
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-01-31T09:05")),
              QDateTime(QDate(2025, 1, 31), QTime(9, 5), Qt::LocalTime));
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-01-31T09:05:03Z")),
              QDateTime(QDate(2025, 1, 31), QTime(9, 5, 3), Qt::UTC).toLocalTime());
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-01-31T09:05:03+05:30")),
              QDateTime(QDate(2025, 1, 31), QTime(3, 35, 3), Qt::UTC).toLocalTime());
}

TEST(LocalDateTimeTest, RefusesWhatIsNotADateTime) {
    for (const char *text : {"", "yesterday", "2025-13-01T00:00:00", "2025-02-30T10:00:00", "2025-01-31", "null"})
        EXPECT_FALSE(parseIsoDateTime(QString::fromLatin1(text)).has_value()) << text;
}

} // namespace
} // namespace tavero
