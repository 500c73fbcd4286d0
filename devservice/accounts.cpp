/*
 * Turns sign-ups and log-ins into venue, user and token rows in the store, and leads a bearer
 * token back to its user and venue. Both sign-ups take one path: check the fields, refuse an
 * identifier already in use, insert the venue and then the user in one transaction, and end in
 * openSession, as log-ins do. The class keeps no state of its own besides the store reference and
 * takes no lock, so the caller must serialise the check for an existing account with the insert
 * that follows.
 */
#include "accounts.h"

#include "api_error.h"
#include "clock.h"
#include "secrets.h"
#include "validation.h"

namespace tavero::devservice {
namespace {

// The refusal text in checkEmailSignup spells out the same number, so the two must change
// together.
constexpr size_t kMinPasswordLength = 8;
constexpr const char *kProduct = "Tavero POS";

} // namespace

void Accounts::checkNewVenue(const std::string &name, const std::string &restaurant, const std::string &kind) {
    if (name.empty()) throw ApiError(400, "Enter your name.");
    if (restaurant.empty()) throw ApiError(400, "Enter your restaurant's name.");
    // An empty kind passes as a restaurant; only some other non-empty value is refused.
    if (!kind.empty() && kind != "restaurant") throw ApiError(400, "Only restaurant accounts can be created here.");
}

std::optional<UserRow> Accounts::userByEmail(const std::string &email) {
    return m_store.userByEmail(validation::normaliseEmail(email));
}

Session Accounts::logInChecked(const UserRow &user) { return openSession(user); }

void Accounts::checkEmailSignup(const EmailSignup &signup) {
    checkNewVenue(signup.name, signup.restaurant, signup.kind);
    if (!validation::looksLikeEmail(signup.email)) throw ApiError(400, "Enter a valid e-mail address.");
    if (validation::characterCount(signup.password) < kMinPasswordLength)
        throw ApiError(400, "Use a password of at least 8 characters.");
}

Session Accounts::signUpByEmail(const EmailSignup &signup, const std::string &hash) {
    // The service already ran these checks before hashing; repeating them keeps the rules in force
    // for a caller that did not.
    checkEmailSignup(signup);
    const std::string email = validation::normaliseEmail(signup.email);
    if (m_store.userByEmail(email)) throw ApiError(409, "An account with this e-mail already exists. Log in instead.");

    UserRow user;
    m_store.transaction([&] {
        const VenueRow venue = createVenue(signup.restaurant);
        // The user row needs the venue's id, so the venue goes in first. Id 0 only holds the place
        // until insertUser returns the real one.
        user = UserRow{0, venue.id, signup.name, email, std::nullopt, hash};
        user.id = m_store.insertUser(user);
    });
    return openSession(user);
}

Session Accounts::signUpByPhone(const std::string &phone, const std::string &name, const std::string &restaurant,
                                const std::string &kind) {
    checkNewVenue(name, restaurant, kind);
    if (phoneRegistered(phone)) throw ApiError(409, "This mobile number is already registered. Log in instead.");
    UserRow user;
    m_store.transaction([&] {
        const VenueRow venue = createVenue(restaurant);
        // The empty hash marks an account without a password, which DeskService::login refuses.
        user = UserRow{0, venue.id, name, std::nullopt, phone, ""};
        user.id = m_store.insertUser(user);
    });
    return openSession(user);
}

Session Accounts::logInByPhone(const std::string &phone) {
    const auto user = m_store.userByPhone(phone);
    if (!user) throw ApiError(404, "No account uses this mobile number. Sign up first.");
    return openSession(*user);
}

Profile Accounts::profileForToken(const std::optional<std::string> &token) {
    if (!token || token->empty()) throw ApiError(401, "Log in to continue.");
    // Each lookup runs only if the one before found something, so an unknown token, a missing user
    // and a missing venue all end in the same 401.
    const auto userId = m_store.userIdForToken(secrets::digest(*token));
    const auto user = userId ? m_store.userById(*userId) : std::nullopt;
    const auto venue = user ? m_store.venue(user->venueId) : std::nullopt;
    if (!venue) throw ApiError(401, "Your session has ended. Log in again.");
    return {*user, *venue};
}

bool Accounts::phoneRegistered(const std::string &phone) { return m_store.userByPhone(phone).has_value(); }

int Accounts::revokeAll() { return m_store.revokeTokens(std::nullopt, nowSeconds()); }

int Accounts::revokeByEmail(const std::string &email) {
    const auto user = m_store.userByEmail(validation::normaliseEmail(email));
    return user ? m_store.revokeTokens(user->id, nowSeconds()) : -1;
}

int Accounts::revokeByPhone(const std::string &phone) {
    const auto user = m_store.userByPhone(phone);
    return user ? m_store.revokeTokens(user->id, nowSeconds()) : -1;
}

Session Accounts::openSession(const UserRow &user) {
    const auto venue = m_store.venue(user.venueId);
    // Not an ApiError, because this means inconsistent data and not a refusal worded for the
    // client.
    if (!venue) throw std::runtime_error("user without a venue");
    std::string token = secrets::newBearerSecret();
    m_store.insertToken(secrets::digest(token), user.id, nowSeconds());
    return {std::move(token), user, *venue};
}

VenueRow Accounts::createVenue(const std::string &restaurant) {
    // Slugs are unique: a second "Spice Route" becomes spice-route-2.
    const std::string base = validation::slugFor(restaurant);
    std::string slug = base;
    // The suffix goes on base, not on the last slug tried: with spice-route and spice-route-2
    // taken, the next is spice-route-3.
    for (int n = 2; m_store.slugTaken(slug); ++n)
        slug = base + "-" + std::to_string(n);
    VenueRow venue{0, restaurant, slug, kProduct, true, false};
    venue.id = m_store.insertVenue(venue);
    return venue;
}

} // namespace tavero::devservice
