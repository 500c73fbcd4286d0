#pragma once

#include <stdexcept>
#include <string>

namespace tavero::devservice {

// A refusal that the service sends back as {"error": message} with the given HTTP status.
// The message is shown to restaurant owners, so it is a short plain sentence.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string &message) : std::runtime_error(message), m_status(status) {}

    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

} // namespace tavero::devservice
