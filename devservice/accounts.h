#pragma once

#include "store.h"

#include <optional>
#include <string>

namespace tavero::devservice {

// A signed-in user: the bearer token (shown once, stored only as a digest) and the account.
struct Session {
    std::string token;
    UserRow user;
    VenueRow venue;
};

struct Profile {
    UserRow user;
    VenueRow venue;
};

struct EmailSignup {
    std::string name;
    std::string email;
    std::string password;
    std::string restaurant;
    std::string kind;
};

// Restaurant accounts: sign-up, sign-in, bearer tokens and their revocation. Refusals are
// thrown as ApiError with the status the app shows them under.
class Accounts {
public:
    explicit Accounts(Store &store) : m_store(store) {}

    // The e-mail account, matched without regard to case.
    std::optional<UserRow> userByEmail(const std::string &email);
    // A new session for a user whose password was checked already.
    Session logInChecked(const UserRow &user);
    // The checks of an e-mail sign-up that need no lock (run them before hashing).
    static void checkEmailSignup(const EmailSignup &signup);
    // `passwordHash` was made from signup.password, outside the service's lock.
    Session signUpByEmail(const EmailSignup &signup, const std::string &passwordHash);
    // The phone was verified already (through a proof); only the venue details are checked.
    Session signUpByPhone(const std::string &phone, const std::string &name, const std::string &restaurant,
                          const std::string &kind);
    // The phone's code was verified already.
    Session logInByPhone(const std::string &phone);

    // The account behind an "Authorization: Bearer …" token; 401 when it is missing or no longer valid.
    Profile profileForToken(const std::optional<std::string> &token);

    // Checks that run before anything else of a sign-up, so that the phone flow can refuse a
    // missing name before it spends the proof.
    static void checkNewVenue(const std::string &name, const std::string &restaurant, const std::string &kind);

    [[nodiscard]] bool phoneRegistered(const std::string &phone);

    int revokeAll();
    // -1 when no account has that e-mail address or phone number.
    int revokeByEmail(const std::string &email);
    int revokeByPhone(const std::string &phone);

private:
    Session openSession(const UserRow &user);
    VenueRow createVenue(const std::string &restaurant);

    Store &m_store;
};

} // namespace tavero::devservice
