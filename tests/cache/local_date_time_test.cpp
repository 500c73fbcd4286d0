#include "cache/local_date_time.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tavero {
namespace {

// Runs a test in a given local time zone (a POSIX TZ rule, so no zone database is needed)
// and restores the process's own zone afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *rule) {
        if (const char *old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> m_old;
};

// Central Europe: clocks go from 02:00 to 03:00 on the last Sunday of March.
constexpr const char *kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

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

TEST(LocalDateTimeTest, ALocalTimeSkippedBySummerTimeIsAbsent) {
    const ScopedTimeZone zone(kCentralEurope);
    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("2025-03-30T02:30:00.000")).has_value());
    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("2025-03-30T02:00")).has_value());
    // Either side of the gap is an ordinary time.
    for (const char *text : {"2025-03-30T01:59:59.999", "2025-03-30T03:00:00.000"}) {
        const auto time = parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_TRUE(time.has_value()) << text;
        EXPECT_EQ(toIsoLocalText(*time), QString::fromLatin1(text));
    }
}

// The hour repeated when summer time ends occurs twice; the zone-less form names the wall
// time, which is what reads back.
TEST(LocalDateTimeTest, ATimeInTheRepeatedHourReadsBackAsTheSameWallTime) {
    const ScopedTimeZone zone(kCentralEurope);
    for (const char *text : {"2025-10-26T00:30:00Z", "2025-10-26T01:30:00Z"}) {
        const auto time = parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_TRUE(time.has_value()) << text;
        const QString written = toIsoLocalText(*time);
        EXPECT_EQ(written, QStringLiteral("2025-10-26T02:30:00.000")) << text;
        const auto reread = parseIsoDateTime(written);
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(toIsoLocalText(*reread), written);
        EXPECT_LE(qAbs(reread->secsTo(*time)), 3600);
    }
}

// What the parser gives can always be written in the four-digit form and read back as the
// same instant: a zoned time that lands outside the years 1 to 9999 in local time is absent.
TEST(LocalDateTimeTest, ATimeBeyondTheFourDigitYearsIsAbsent) {
    const ScopedTimeZone zone("UTC0");
    for (const char *text : {"9999-12-31T23:52-08", "9999-12-31T23:59:59.999-00:01", "0001-01-01T00:30+01:00"})
        EXPECT_FALSE(parseIsoDateTime(QString::fromLatin1(text)).has_value()) << text;
    for (const char *text : {"9999-12-31T15:52-08", "0001-01-01T01:00+01:00", "9999-12-31T23:59:59.999"}) {
        const auto time = parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_TRUE(time.has_value()) << text;
        EXPECT_EQ(parseIsoDateTime(toIsoLocalText(*time)), time) << text;
    }
}

} // namespace
} // namespace tavero
