#include "cache/local_date_time.h"

#include <QRegularExpression>

namespace tavero {
namespace {

// The written form has a four-digit year, so only local times in years 1 to 9999 can be
// stored and read back. A date-time that does not exist (a local time skipped when clocks
// go forward) or lies outside that range is no date-time to this cache.
std::optional<QDateTime> storable(const QDateTime &local) {
    if (!local.isValid()) return std::nullopt;
    const int year = local.date().year();
    if (year < 1 || year > 9999) return std::nullopt;
    return local;
}

} // namespace

QString toIsoLocalText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    // Date, "T" or a space, time with optional fraction of any length, optional zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    const QString zone = match.captured(8);
    if (zone.isEmpty()) return storable(QDateTime(date, time, Qt::LocalTime));
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offsetSeconds = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-'))) offsetSeconds = -offsetSeconds;
    }
    return storable(QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime());
}

} // namespace tavero
