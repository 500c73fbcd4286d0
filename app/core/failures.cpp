/*
 * Builds the failures that carry a QString message, each with a UTF-8 copy that what() can point
 * into, and picks the text shown for a caught failure.
 */
#include "core/failures.h"

namespace tavero {

// The parameter has been moved from when m_what is built, hence `this->message`, which is
// declared, and so initialised, before m_what.
ApiException::ApiException(QString message, int statusCode)
    : message(std::move(message)), statusCode(statusCode), m_what(this->message.toStdString()) {}

const char *ApiException::what() const noexcept { return m_what.c_str(); }

NetworkException::NetworkException(QString message)
    : message(std::move(message)), m_what(this->message.toStdString()) {}

const char *NetworkException::what() const noexcept { return m_what.c_str(); }

QString failureText(const std::exception_ptr &failure, OtherFailures others) {
    try {
        // `failure` must not be null. Both message-carrying types are caught before their base
        // std::exception, or AsUnreachable would replace an ApiException's message with
        // couldNotReach.
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message;
    } catch (const NetworkException &e) {
        return e.message;
    } catch (const std::exception &e) {
        return others == OtherFailures::Described ? QString::fromUtf8(e.what()) : messages::couldNotReach;
    } catch (...) {
        return others == OtherFailures::Described ? QStringLiteral("Unknown failure") : messages::couldNotReach;
    }
}

} // namespace tavero
