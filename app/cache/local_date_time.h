#pragma once

#include "core/app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavero {

// A local date-time as ISO 8601 text without a zone: 2025-01-31T09:05:03.250 (milliseconds
// always; microseconds would follow only when not zero, and QDateTime carries none).
[[nodiscard]] TAVERO_APP_EXPORT QString toIsoLocalText(const QDateTime &time);

// Reads ISO 8601 date-time text back. Text without a zone is local time; a zone or "Z" is
// honoured and converted to local time. Nullopt when the text is not a date-time, names a
// local time that does not exist (skipped by a change to summer time), or falls outside the
// years 1 to 9999 in local time, which the four-digit form cannot write.
[[nodiscard]] TAVERO_APP_EXPORT std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace tavero
