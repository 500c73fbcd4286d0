#pragma once

#include "core/app_export.h"

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace tavero {

// The service answered with an error status (400 or higher), or the application refused a
// reply that came with a success status (statusCode 0). Screens show `message`.
class TAVERO_APP_EXPORT ApiException : public std::exception {
public:
    ApiException(QString message, int statusCode);
    [[nodiscard]] const char *what() const noexcept override;

    QString message;
    int statusCode;

private:
    std::string m_what;
};

// The service could not be reached, or did not answer in time. Screens show `message`.
class TAVERO_APP_EXPORT NetworkException : public std::exception {
public:
    explicit NetworkException(QString message);
    [[nodiscard]] const char *what() const noexcept override;

    QString message;

private:
    std::string m_what;
};

// Bytes that are not what they must be: a malformed Content-Type, text that is not valid in
// its character set, JSON that does not parse, or a stored cache value that is not JSON.
class TAVERO_APP_EXPORT FormatFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON value of a type the application cannot take: a reply that is not an object, a
// "token" that is not a text, a "user" that is not an object, and so on.
class TAVERO_APP_EXPORT TypeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The secure channel could not be set up: a failed TLS handshake or an untrusted certificate.
class TAVERO_APP_EXPORT SecureChannelFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply that passed the size bounds of the client (its headers or its body) while it
// arrived; the exchange was abandoned at once.
class TAVERO_APP_EXPORT ReplyTooLarge : public std::runtime_error {
public:
    ReplyTooLarge() : std::runtime_error("The reply from Tavero is too large.") {}
};

// The local cache database could not be opened, or a statement on it failed.
class TAVERO_APP_EXPORT CacheFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cache's file or folder is not the cache's own to use: a symbolic link where the file
// should be, something other than a regular file, another user's file or folder, or a shared
// folder that anyone may add files to. It was refused and left exactly as it was.
class TAVERO_APP_EXPORT CachePlaceRefused : public CacheFailure {
public:
    using CacheFailure::CacheFailure;
};

// The cache file was written by a newer version of the program (or by another program): it
// was refused and left exactly as it was, so that the newer program's data stays safe.
class TAVERO_APP_EXPORT CacheFileTooNew : public CacheFailure {
public:
    using CacheFailure::CacheFailure;
};

// The two texts of a NetworkException. The service client raises them; the sign-in and
// sign-up forms also show the first for any failure that is not the service's own.
namespace messages {
inline const QString couldNotReach = QStringLiteral("Could not reach Tavero. Check your connection.");
inline const QString tookTooLong = QStringLiteral("Tavero took too long to reply. Try again.");
} // namespace messages

// What the user reads for a failure. An ApiException or a NetworkException carries its own
// message. Any other failure is either described by its own text (where nothing else can
// be shown instead: a refresh without a desk, the start-up failure screen) or, on the
// sign-in and sign-up forms, shown as the connection message.
enum class OtherFailures { Described, AsUnreachable };
[[nodiscard]] TAVERO_APP_EXPORT QString failureText(const std::exception_ptr &failure, OtherFailures others);

} // namespace tavero
