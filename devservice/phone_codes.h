#pragma once

#include "recent_events.h"
#include "store.h"

#include <cstdint>
#include <string>

namespace tavero::devservice {

enum class CodeIntent { Login, Signup };

// One-time codes sent to a mobile number, and the signup proofs that a verified code yields.
// Codes are six digits, live a few minutes and allow a few tries. Sends are limited per phone
// (a few a minute and a few dozen guesses a day, kept in the store so a restart does not
// reset them) and per client address (so one client cannot spray codes over many numbers).
// Proofs are random, stored as digests, single-use and short-lived. Refusals are thrown as
// ApiError. The caller serialises all calls.
class PhoneCodes {
public:
    static constexpr std::int64_t kCodeLifetimeSeconds = std::int64_t{5} * 60;
    static constexpr int kTriesPerCode = 5;
    static constexpr std::int64_t kSendWindowSeconds = 60;
    static constexpr int kSendsPerWindow = 3;
    static constexpr std::int64_t kDaySeconds = std::int64_t{24} * 60 * 60;
    static constexpr int kSendsPerDay = 10;
    static constexpr std::int64_t kClientWindowSeconds = std::int64_t{15} * 60;
    static constexpr int kRequestsPerClient = 10;
    static constexpr std::int64_t kProofLifetimeSeconds = std::int64_t{10} * 60;

    explicit PhoneCodes(Store &store) : m_store(store) {}

    // Counts one code request from the client address, or refuses it (429) while the address
    // has used up its requests in the window.
    void admitClient(const std::string &address);

    // Stores a fresh code for the phone and this purpose and answers it (there is no SMS
    // gateway here: the caller hands it back as the dev code).
    std::string send(CodeIntent intent, const std::string &phone);

    // Consumes the pending code when it matches; a wrong code uses up one try.
    void verify(CodeIntent intent, const std::string &phone, const std::string &code);

    std::string issueProof(const std::string &phone);
    // The phone that a proof verified. The proof is spent, whether or not it was still valid.
    std::string redeemProof(const std::string &proof);

    // Forgets every record of sends and requests (the test reset).
    void forgetSends();
    // Makes that record `seconds` older (the test switch that stands for time passing).
    void ageSends(std::int64_t seconds);

private:
    Store &m_store;
    RecentEvents m_requestsByClient{kClientWindowSeconds};
};

} // namespace tavero::devservice
