#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;

namespace tavero::devservice {

struct VenueRow {
    std::int64_t id = 0;
    std::string name;
    std::string slug;
    std::string product;
    bool planOpen = true;
    bool demo = false; // the seeded venue whose day moves on
};

struct UserRow {
    std::int64_t id = 0;
    std::int64_t venueId = 0;
    std::string name;
    std::optional<std::string> email; // stored normalised (lower case)
    std::optional<std::string> phone;
    std::string passwordHash; // empty for accounts made by phone
};

struct CodeRow {
    std::string salt;
    std::string digest;
    std::int64_t expiresAt = 0; // seconds since the epoch
    int triesLeft = 0;
};

// The service's SQLite file: venues, users, token digests, pending one-time codes, the record
// of code sends (for the rate limit) and signup proofs. Times are seconds since the epoch.
// One connection; the caller serialises access. Every failure throws std::runtime_error.
class Store {
public:
    explicit Store(const std::filesystem::path &file);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Runs work inside one transaction: all of it is kept, or none of it when work throws.
    void transaction(const std::function<void()> &work);

    std::int64_t insertVenue(const VenueRow &venue);
    [[nodiscard]] bool slugTaken(const std::string &slug);
    [[nodiscard]] std::optional<std::int64_t> demoVenueId();
    [[nodiscard]] std::optional<VenueRow> venue(std::int64_t id);

    std::int64_t insertUser(const UserRow &user);
    [[nodiscard]] std::optional<UserRow> userById(std::int64_t id);
    [[nodiscard]] std::optional<UserRow> userByEmail(const std::string &normalisedEmail);
    [[nodiscard]] std::optional<UserRow> userByPhone(const std::string &phone);

    void insertToken(const std::string &digest, std::int64_t userId, std::int64_t now);
    // The user of a token that has not been revoked.
    [[nodiscard]] std::optional<std::int64_t> userIdForToken(const std::string &digest);
    // Revokes the live tokens of one user, or of everyone; answers how many.
    int revokeTokens(std::optional<std::int64_t> userId, std::int64_t now);

    // One pending code per phone and purpose; a new one replaces the old.
    void putCode(const std::string &phone, const std::string &intent, const CodeRow &code);
    [[nodiscard]] std::optional<CodeRow> code(const std::string &phone, const std::string &intent);
    void setCodeTries(const std::string &phone, const std::string &intent, int triesLeft);
    void deleteCode(const std::string &phone, const std::string &intent);

    [[nodiscard]] int sendsSince(const std::string &phone, std::int64_t since);
    void recordSend(const std::string &phone, std::int64_t at);
    void forgetSends();
    // Moves every recorded send `seconds` into the past.
    void ageSends(std::int64_t seconds);

    void insertProof(const std::string &digest, const std::string &phone, std::int64_t expiresAt);
    // Deletes the proof (it is single-use) and answers its phone if it had not expired.
    std::optional<std::string> takeProof(const std::string &digest, std::int64_t now);

    // Makes the pending codes and proofs of one phone (or of all) expired; answers how many.
    int expireCodesAndProofs(const std::optional<std::string> &phone);

private:
    void exec(const char *sql);

    sqlite3 *m_db = nullptr;
};

} // namespace tavero::devservice
