#pragma once

#include "accounts.h"
#include "demo_day.h"
#include "documents.h"
#include "password_tries.h"
#include "phone_codes.h"
#include "store.h"

#include <mutex>
#include <optional>
#include <string>

namespace tavero::devservice {

// What the seven endpoints do, from request document to reply document, without HTTP.
// Refusals are thrown as ApiError. One lock serialises all work on the store and the demo
// day, since the HTTP server answers on several threads. Password hashing, which takes a
// tenth of a second on purpose, runs outside that lock so it never holds up other requests.
class DeskService {
public:
    explicit DeskService(Store &store);

    // clientAddress: where the request came from, for the limit on wrong passwords.
    Json login(const Json &body, const std::string &clientAddress);
    Json signup(const Json &body);
    // clientAddress: where the request came from, for the limit on code requests.
    Json sendCode(const Json &body, const std::string &clientAddress);
    Json verifyCode(const Json &body);
    Json registerWithProof(const Json &body);
    Json me(const std::optional<std::string> &token);
    // The {"stats": …} shape. Each call moves the demo venue's day one step on.
    Json dashboard(const std::optional<std::string> &token);

    // For the test switches. Revoke answers how many tokens went, -1 for an unknown account.
    int revokeAll();
    int revokeByEmail(const std::string &email);
    int revokeByPhone(const std::string &phone);
    int expireCodes(const std::optional<std::string> &phone);
    void forgetCodeSends();
    // Makes the record of code sends and requests `seconds` older, as if that time had passed.
    void ageCodeSends(int seconds);
    void forgetPasswordTries();

private:
    std::mutex m_mutex;
    Store &m_store;
    Accounts m_accounts;
    PhoneCodes m_codes;
    DemoDay m_demoDay;
    PasswordTries m_passwordTries;
    // Checked instead when the e-mail has no password, so that a wrong password takes as
    // long for an unknown address as for a real account.
    const std::string m_dummyHash;
};

} // namespace tavero::devservice
