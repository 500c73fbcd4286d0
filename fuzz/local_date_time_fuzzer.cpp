// The cache's date-time text ("lastSyncedAt"). The first byte picks a local time zone (with
// and without summer time, east and west, whole and half hours); then either free text or,
// when the second byte is odd, a date-time built field by field from the bytes after it.
// Property: what the parser gives is a valid date-time in the years 1 to 9999; written back
// it has the fixed form, reads back as the same instant and writes the same text again. The
// one exception is a wall time that occurs twice (the hour repeated when summer time ends):
// the zone-less form cannot tell the two apart, and it reads back as the same wall time.
#include "cache/local_date_time.h"
#include "fuzz_support.h"

#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

using namespace tavero;
using tavero::fuzz::check;

namespace {

constexpr const char *kZones[] = {
    "UTC0",
    "CET-1CEST,M3.5.0,M10.5.0/3",                   // central Europe
    "PST8PDT,M3.2.0,M11.1.0",                       // North America, Pacific
    "NZST-12NZDT,M9.5.0,M4.1.0/3",                  // New Zealand: summer time across the new year
    "IST-5:30",                                     // India
    "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", // Chatham Islands
    "<-12>12",
    "<+14>-14", // the farthest offsets
};

void useZone(uint8_t pick) {
    static int current = -1;
    const int zone = pick % static_cast<int>(std::size(kZones));
    if (zone == current) return;
    ::setenv("TZ", kZones[zone], 1);
    ::tzset();
    current = zone;
}

// A date-time text from raw fields, mostly in range, with a zone suffix or none.
QString builtText(const uint8_t *data, size_t size) {
    uint8_t f[10] = {};
    std::memcpy(f, data, std::min(size, sizeof f));
    const int year = 1 + ((f[0] << 8) | f[1]) % 9999;
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, 1 + f[2] % 12, 1 + f[3] % 31,
                                     f[4] % 24, f[5] % 60, f[6] % 60, ((f[7] << 8) | f[8]) % 1000);
    switch (f[9] % 4) {
    case 0:
        break;
    case 1:
        text += QLatin1Char('Z');
        break;
    default:
        text += QString::asprintf("%c%02d:%02d", f[9] & 4 ? '-' : '+', (f[9] >> 3) % 15, f[9] & 8 ? 30 : 0);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    useZone(data[0]);
    const QString text = data[1] & 1 ? builtText(data + 2, size - 2)
                                     : QString::fromUtf8(reinterpret_cast<const char *>(data + 2),
                                                         static_cast<qsizetype>(size - 2));
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed) return 0;
    check(parsed->isValid(), "the parser gives only valid date-times", text.toStdString());
    const int year = parsed->toLocalTime().date().year();
    check(year >= 1 && year <= 9999, "the parser gives only years the four-digit form can write", text.toStdString());

    const QString written = toIsoLocalText(*parsed);
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}$)"));
    check(form.match(written).hasMatch(), "the written text has the fixed form", written.toStdString());
    const std::optional<QDateTime> reread = parseIsoDateTime(written);
    check(reread.has_value(), "what is written reads back", text.toStdString() + " -> " + written.toStdString());
    check(toIsoLocalText(*reread) == written, "what is read back writes the same text", written.toStdString());
    if (*reread != *parsed) {
        // Only a repeated wall time may read back as its other occurrence.
        check(reread->offsetFromUtc() != parsed->offsetFromUtc() &&
                  qAbs(reread->secsTo(*parsed)) == qAbs(reread->offsetFromUtc() - parsed->offsetFromUtc()),
              "what is written reads back as the same instant", text.toStdString() + " -> " + written.toStdString());
    }
    return 0;
}
