/*
 * Sends codes to phone numbers, checks them, and issues proofs that can later be redeemed for the
 * number. Codes and proofs reach the store only as digests, so the readable text exists just in
 * what send and issueProof return. The methods read a count or row and then write it back without
 * a lock of their own, so they rely on the caller to serialise them.
 */
#include "phone_codes.h"

#include "api_error.h"
#include "clock.h"
#include "secrets.h"

namespace tavero::devservice {
namespace {

const char *intentName(CodeIntent intent) { return intent == CodeIntent::Login ? "login" : "signup"; }

} // namespace

void PhoneCodes::admitClient(const std::string &address) {
    const auto now = nowSeconds();
    if (m_requestsByClient.count(address, now) >= kRequestsPerClient)
        throw ApiError(429, "Too many codes requested. Wait a few minutes and try again.");
    m_requestsByClient.add(address, now);
}

std::string PhoneCodes::send(CodeIntent intent, const std::string &phone) {
    const auto now = nowSeconds();
    // Both limits are tested before the send is recorded, so a refused request does not lengthen
    // the wait.
    if (m_store.sendsSince(phone, now - kSendWindowSeconds) >= kSendsPerWindow)
        throw ApiError(429, "Too many codes requested. Wait a minute and try again.");
    if (m_store.sendsSince(phone, now - kDaySeconds) >= kSendsPerDay)
        throw ApiError(429, "Too many codes requested for this number today. Try again tomorrow.");

    std::string code = secrets::newCode();
    const std::string salt = secrets::newSalt();
    // The send and its code are written in one transaction, so a code is not stored without
    // counting against the limits.
    m_store.transaction([&] {
        m_store.recordSend(phone, now);
        m_store.putCode(phone, intentName(intent),
                        CodeRow{salt, secrets::saltedDigest(salt, code), now + kCodeLifetimeSeconds, kTriesPerCode});
    });
    return code;
}

void PhoneCodes::verify(CodeIntent intent, const std::string &phone, const std::string &code) {
    const char *name = intentName(intent);
    const auto pending = m_store.code(phone, name);
    // A code is already expired in the second that equals expiresAt. A number with no pending code
    // gets the same answer as an expired one.
    if (!pending || pending->expiresAt <= nowSeconds()) {
        if (pending) m_store.deleteCode(phone, name);
        throw ApiError(401, "That code has expired. Request a new one.");
    }
    if (secrets::sameDigest(secrets::saltedDigest(pending->salt, code), pending->digest)) {
        // Deleting the code on success keeps it from being used twice.
        m_store.deleteCode(phone, name);
        return;
    }
    // With two tries left, a wrong code stores 1; the next wrong one reaches 0 and removes the
    // code before its time is up.
    const int left = pending->triesLeft - 1;
    if (left <= 0) {
        m_store.deleteCode(phone, name);
        throw ApiError(401, "Too many wrong tries. Request a new code.");
    }
    m_store.setCodeTries(phone, name, left);
    throw ApiError(401, "That code is not right. Check it and try again.");
}

std::string PhoneCodes::issueProof(const std::string &phone) {
    std::string proof = secrets::newBearerSecret();
    m_store.insertProof(secrets::digest(proof), phone, nowSeconds() + kProofLifetimeSeconds);
    return proof;
}

std::string PhoneCodes::redeemProof(const std::string &proof) {
    // This digest takes no salt, so the same proof yields the key that issueProof stored.
    const auto phone = m_store.takeProof(secrets::digest(proof), nowSeconds());
    if (!phone) throw ApiError(401, "Your number check has expired. Verify your number again.");
    return *phone;
}

void PhoneCodes::forgetSends() {
    m_store.forgetSends();
    m_requestsByClient.clear();
}

void PhoneCodes::ageSends(std::int64_t seconds) {
    m_store.ageSends(seconds);
    m_requestsByClient.age(seconds);
}

} // namespace tavero::devservice
