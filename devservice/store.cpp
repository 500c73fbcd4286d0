/*
 * Keeps the service's data in one SQLite connection and turns rows into the plain structs that
 * callers use. Nearly every method builds a Statement, which prepares the SQL and binds its
 * parameters, then steps it and reads the columns by position. Statements without parameters that
 * return nothing go through exec(), including the schema that the constructor creates in an empty
 * file. Most rules on duplicates rest on the table constraints, so breaking one surfaces as an
 * exception from step(). The methods open no transaction themselves, so a caller that needs
 * several of them to succeed together wraps them in transaction().
 */
#include "store.h"

#include <sqlite3.h>

#include <stdexcept>
#include <variant>
#include <vector>

namespace tavero::devservice {
namespace {

// Raise this whenever kSchema changes. Otherwise a file with the old tables passes the version
// check and fails later, when a statement names a column it lacks.
constexpr int kSchemaVersion = 1;

// A NULL revoked_at marks a live token, and email and phone may be NULL because UNIQUE lets many
// NULLs stand side by side. The primary key of codes is what lets putCode() replace a pending
// code.
constexpr const char *kSchema = R"sql(
CREATE TABLE venues(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  slug TEXT NOT NULL UNIQUE,
  product TEXT NOT NULL,
  plan_open INTEGER NOT NULL,
  demo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  venue_id INTEGER NOT NULL REFERENCES venues(id),
  name TEXT NOT NULL,
  email TEXT UNIQUE,
  phone TEXT UNIQUE,
  password_hash TEXT NOT NULL DEFAULT '');
CREATE TABLE tokens(
  digest TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  revoked_at INTEGER);
CREATE TABLE codes(
  phone TEXT NOT NULL,
  intent TEXT NOT NULL,
  salt TEXT NOT NULL,
  digest TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  tries_left INTEGER NOT NULL,
  PRIMARY KEY(phone, intent));
CREATE TABLE code_sends(
  phone TEXT NOT NULL,
  sent_at INTEGER NOT NULL);
CREATE INDEX code_sends_by_phone ON code_sends(phone, sent_at);
CREATE TABLE proofs(
  digest TEXT PRIMARY KEY,
  phone TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
)sql";

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

// One prepared statement with its parameters bound, finalised on scope exit.
class Statement {
public:
    // Takes the parameters in the order of the question marks. SQLite numbers them from 1, so
    // params[0] is bound at index 1. Texts are bound with SQLITE_TRANSIENT, which makes SQLite
    // copy them: callers pass a temporary vector that is gone before step() runs.
    Statement(sqlite3 *db, const char *sql, const std::vector<Value> &params) : m_db(db) {
        check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr));
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (const auto *n = std::get_if<std::int64_t>(&params[i]))
                check(sqlite3_bind_int64(m_stmt, index, *n));
            else if (const auto *s = std::get_if<std::string>(&params[i]))
                check(sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT));
            else
                check(sqlite3_bind_null(m_stmt, index));
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalise the same statement twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Advances to the next row; false when there is none.
    bool step() {
        // SQLITE_ROW and SQLITE_DONE both differ from SQLITE_OK, so they must be sorted out before
        // check(), which would throw on them. A broken constraint or a lock that outlasts the
        // timeout ends up there.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        check(rc);
        return false;
    }

    std::int64_t integer(int column) { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) {
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its length. A NULL column gives an empty string; use optionalText() where the
        // difference matters.
        const auto *p = sqlite3_column_text(m_stmt, column);
        return p ? std::string(reinterpret_cast<const char *>(p),
                               static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                 : std::string();
    }
    std::optional<std::string> optionalText(int column) {
        // The type is asked for first because it is no longer reliable once text() has converted
        // the value.
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        return text(column);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// An absent value must be stored as NULL and not as an empty string: the UNIQUE columns would
// accept only one empty string, so a second user without an e-mail address would be refused.
Value optionalValue(const std::optional<std::string> &s) {
    if (s) return *s;
    return nullptr;
}

// readUser() reads these columns by position, so change both together. The trailing space lets
// callers append their WHERE clause.
constexpr const char *kUserColumns = "SELECT id, venue_id, name, email, phone, password_hash FROM users ";

std::optional<UserRow> readUser(Statement &st) {
    if (!st.step()) return std::nullopt;
    return UserRow{st.integer(0), st.integer(1), st.text(2), st.optionalText(3), st.optionalText(4), st.text(5)};
}

} // namespace

Store::Store(const std::filesystem::path &file) {
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It carries the message
        // and still has to be closed; it is null only when memory ran out, and closing null does
        // nothing.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails.
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite leaves foreign keys unchecked unless each connection asks for them, and it ignores
    // this setting inside a transaction. Without it the REFERENCES clauses would have no effect.
    exec("PRAGMA foreign_keys = ON");

    Statement version(m_db, "PRAGMA user_version", {});
    version.step();
    // A new file reports version 0. The tables and the version number are written in one
    // transaction, so a setup that fails half-way leaves 0 behind and the next start begins again.
    // There is no migration: a version other than 0 or kSchemaVersion is refused.
    const auto current = version.integer(0);
    if (current == 0) {
        transaction([&] {
            exec(kSchema);
            exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        });
    } else if (current != kSchemaVersion) {
        throw std::runtime_error(file.string() + " has schema version " + std::to_string(current) +
                                 "; this build knows version " + std::to_string(kSchemaVersion) +
                                 ". Remove the file to start afresh.");
    }
}

Store::~Store() { sqlite3_close(m_db); }

// Runs all the statements in the string, which kSchema needs, as a prepared Statement covers only
// the first. The error text belongs to SQLite, so it is copied before it is freed.
void Store::exec(const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("database: " + message);
    }
}

void Store::transaction(const std::function<void()> &work) {
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows before work
    // has run. Transactions do not nest: a second BEGIN inside work throws, and the outer call
    // rolls back.
    exec("BEGIN IMMEDIATE");
    try {
        work();
    } catch (...) {
        // Calls SQLite directly because exec() could throw here and hide the exception that work
        // raised.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec("COMMIT");
}

// Ignores venue.id. SQLite picks the id, and the rowid returned is that id because the column is
// an INTEGER PRIMARY KEY. A slug already in use makes step() throw, so check slugTaken() first.
std::int64_t Store::insertVenue(const VenueRow &venue) {
    Statement st(m_db, "INSERT INTO venues(name, slug, product, plan_open, demo) VALUES(?, ?, ?, ?, ?)",
                 {venue.name, venue.slug, venue.product, std::int64_t{venue.planOpen}, std::int64_t{venue.demo}});
    st.step();
    return sqlite3_last_insert_rowid(m_db);
}

bool Store::slugTaken(const std::string &slug) {
    Statement st(m_db, "SELECT 1 FROM venues WHERE slug = ?", {slug});
    return st.step();
}

std::optional<std::int64_t> Store::demoVenueId() {
    Statement st(m_db, "SELECT id FROM venues WHERE demo = 1 ORDER BY id LIMIT 1", {});
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

std::optional<VenueRow> Store::venue(std::int64_t id) {
    Statement st(m_db, "SELECT id, name, slug, product, plan_open, demo FROM venues WHERE id = ?", {id});
    if (!st.step()) return std::nullopt;
    return VenueRow{st.integer(0), st.text(1), st.text(2), st.text(3), st.integer(4) != 0, st.integer(5) != 0};
}

// The venue must exist already, or the foreign key makes step() throw, as does an e-mail address
// or phone that another user has. As with venues, the id in the row passed in is ignored.
std::int64_t Store::insertUser(const UserRow &user) {
    Statement st(m_db, "INSERT INTO users(venue_id, name, email, phone, password_hash) VALUES(?, ?, ?, ?, ?)",
                 {user.venueId, user.name, optionalValue(user.email), optionalValue(user.phone), user.passwordHash});
    st.step();
    return sqlite3_last_insert_rowid(m_db);
}

std::optional<UserRow> Store::userById(std::int64_t id) {
    Statement st(m_db, (std::string(kUserColumns) + "WHERE id = ?").c_str(), {id});
    return readUser(st);
}

std::optional<UserRow> Store::userByEmail(const std::string &normalisedEmail) {
    Statement st(m_db, (std::string(kUserColumns) + "WHERE email = ?").c_str(), {normalisedEmail});
    return readUser(st);
}

std::optional<UserRow> Store::userByPhone(const std::string &phone) {
    Statement st(m_db, (std::string(kUserColumns) + "WHERE phone = ?").c_str(), {phone});
    return readUser(st);
}

void Store::insertToken(const std::string &digest, std::int64_t userId, std::int64_t now) {
    Statement st(m_db, "INSERT INTO tokens(digest, user_id, created_at) VALUES(?, ?, ?)", {digest, userId, now});
    st.step();
}

// An unknown token and a revoked one give the same empty answer.
std::optional<std::int64_t> Store::userIdForToken(const std::string &digest) {
    Statement st(m_db, "SELECT user_id FROM tokens WHERE digest = ? AND revoked_at IS NULL", {digest});
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

// Tokens revoked earlier are left out, so they keep their first revocation time and are not
// counted again. A user without live tokens gives 0.
int Store::revokeTokens(std::optional<std::int64_t> userId, std::int64_t now) {
    if (userId) {
        Statement st(m_db, "UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {now, *userId});
        st.step();
    } else {
        Statement st(m_db, "UPDATE tokens SET revoked_at = ? WHERE revoked_at IS NULL", {now});
        st.step();
    }
    return sqlite3_changes(m_db);
}

void Store::putCode(const std::string &phone, const std::string &intent, const CodeRow &code) {
    Statement st(m_db,
                 "INSERT OR REPLACE INTO codes(phone, intent, salt, digest, expires_at, tries_left) "
                 "VALUES(?, ?, ?, ?, ?, ?)",
                 {phone, intent, code.salt, code.digest, code.expiresAt, std::int64_t{code.triesLeft}});
    st.step();
}

// Returns the row even if it has expired or has no tries left, so the caller must check both.
std::optional<CodeRow> Store::code(const std::string &phone, const std::string &intent) {
    Statement st(m_db, "SELECT salt, digest, expires_at, tries_left FROM codes WHERE phone = ? AND intent = ?",
                 {phone, intent});
    if (!st.step()) return std::nullopt;
    return CodeRow{st.text(0), st.text(1), st.integer(2), static_cast<int>(st.integer(3))};
}

void Store::setCodeTries(const std::string &phone, const std::string &intent, int triesLeft) {
    Statement st(m_db, "UPDATE codes SET tries_left = ? WHERE phone = ? AND intent = ?",
                 {std::int64_t{triesLeft}, phone, intent});
    st.step();
}

void Store::deleteCode(const std::string &phone, const std::string &intent) {
    Statement st(m_db, "DELETE FROM codes WHERE phone = ? AND intent = ?", {phone, intent});
    st.step();
}

// The bound is exclusive: with since = 1000, a send at 1000 is not counted and one at 1001 is.
// count(*) always yields a row, so the result of step() needs no check.
int Store::sendsSince(const std::string &phone, std::int64_t since) {
    Statement st(m_db, "SELECT count(*) FROM code_sends WHERE phone = ? AND sent_at > ?", {phone, since});
    st.step();
    return static_cast<int>(st.integer(0));
}

void Store::recordSend(const std::string &phone, std::int64_t at) {
    // Old records no longer count toward any limit.
    Statement prune(m_db, "DELETE FROM code_sends WHERE sent_at < ?", {at - std::int64_t{24} * 60 * 60});
    prune.step();
    Statement st(m_db, "INSERT INTO code_sends(phone, sent_at) VALUES(?, ?)", {phone, at});
    st.step();
}

void Store::forgetSends() { exec("DELETE FROM code_sends"); }

void Store::ageSends(std::int64_t seconds) {
    Statement st(m_db, "UPDATE code_sends SET sent_at = sent_at - ?", {seconds});
    st.step();
}

void Store::insertProof(const std::string &digest, const std::string &phone, std::int64_t expiresAt) {
    Statement st(m_db, "INSERT INTO proofs(digest, phone, expires_at) VALUES(?, ?, ?)", {digest, phone, expiresAt});
    st.step();
}

// Looks the proof up, then deletes it whether or not it had expired, so a late attempt uses it up
// as well. A proof that expires at 500 is already too old when now is 500. The inner block
// finalises the SELECT before the DELETE runs.
std::optional<std::string> Store::takeProof(const std::string &digest, std::int64_t now) {
    std::optional<std::string> phone;
    {
        Statement st(m_db, "SELECT phone, expires_at FROM proofs WHERE digest = ?", {digest});
        if (!st.step()) return std::nullopt;
        if (st.integer(1) > now) phone = st.text(0);
    }
    Statement del(m_db, "DELETE FROM proofs WHERE digest = ?", {digest});
    del.step();
    return phone;
}

int Store::expireCodesAndProofs(const std::optional<std::string> &phone) {
    int changed = 0;
    for (const char *table : {"codes", "proofs"}) {
        // A table name cannot be a bound parameter, so it comes from the fixed list above, while
        // the phone is still bound. The vector must be empty when there is no WHERE clause, as
        // binding a parameter that the SQL lacks fails.
        const std::string sql = std::string("UPDATE ") + table + " SET expires_at = 0" +
                                (phone ? " WHERE phone = ?" : "");
        Statement st(m_db, sql.c_str(), phone ? std::vector<Value>{*phone} : std::vector<Value>{});
        st.step();
        // Counts the rows matched, including those whose expiry was already 0.
        changed += sqlite3_changes(m_db);
    }
    return changed;
}

} // namespace tavero::devservice
