#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace tavero {

// A parsed Content-Type value: type "/" subtype, then ";" name "=" value parameters, where a
// value is a token or a quoted string. Type, subtype and parameter names are lower-cased.
struct MediaType {
    QByteArray type;
    QByteArray subtype;
    QList<QPair<QByteArray, QByteArray>> parameters;

    [[nodiscard]] std::optional<QByteArray> parameter(const QByteArray &lowerCaseName) const;

    // Throws FormatFailure when `value` is not a well-formed media type.
    static MediaType parse(const QByteArray &value);
};

// The character sets a reply body can be read in.
enum class Charset { Utf8, Latin1, UsAscii };

// The character set of a reply from its Content-Type header (nullopt: no header). Without a
// header, or with an unknown charset name, a body is Latin-1; "application/json" without a
// charset is UTF-8. Throws FormatFailure for a malformed header value.
[[nodiscard]] Charset charsetOfContentType(const std::optional<QByteArray> &contentType);

} // namespace tavero
