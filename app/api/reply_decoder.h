#pragma once

#include "core/app_export.h"

#include "api/desk_document.h"
#include "api/media_type.h"
#include "core/json.h"
#include "core/json_text.h"

#include <QByteArray>

#include <optional>

namespace tavero {

// Turns a complete reply into the JSON object it carries, or raises:
// - FormatFailure: a malformed Content-Type, text invalid in its character set, JSON that
//   does not parse or is nested deeper than maxJsonDepth (also for error statuses: a 502
//   with an HTML body is a format failure);
// - TypeFailure: a top-level value that is not an object, or an "error" that is not a text;
// - ApiException: any status of 400 or more, with the reply's "error" text as its message.
// An empty body is an empty object.
[[nodiscard]] TAVERO_APP_EXPORT Json decodeReply(int status, const std::optional<QByteArray> &contentType,
                                                 const QByteArray &body);

// A dashboard reply as the session holds it (DeskDocument), decoded as decodeReply decodes a
// reply, and its compact text for the cache: the body itself where it is that text (judged by
// isDumpOfItsValue, with distinct names), otherwise written out here, on the decoding's thread.
struct DecodedDesk {
    DeskDocument desk;
    QByteArray compactText;
    bool textIsBody = false;
};
[[nodiscard]] TAVERO_APP_EXPORT DecodedDesk decodeDeskReply(int status, const std::optional<QByteArray> &contentType,
                                                            const QByteArray &body);

// Whether the decoding of this reply may keep its body as the compact text (a successful
// reply in UTF-8; it then does so when the body is that text), told without reading the body,
// so that the cache can start storing it while it is decoded.
[[nodiscard]] TAVERO_APP_EXPORT bool mayKeepText(int status, const std::optional<QByteArray> &contentType,
                                                 const QByteArray &body);

// The body as UTF-8 text, decoded strictly in the given character set.
[[nodiscard]] std::string decodeText(const QByteArray &body, Charset charset);

} // namespace tavero
