#pragma once

#include "store.h"

#include <cstdint>
#include <string>

namespace tavero::devservice {

enum class CodeIntent { Login, Signup };

// One-time codes sent to a mobile number, and the signup proofs that a verified code yields.
// Codes are six digits, live a few minutes and allow a few tries; sends are rate-limited per
// phone. Proofs are random, stored as digests, single-use and short-lived. Refusals are
// thrown as ApiError.
class PhoneCodes {
public:
    static constexpr std::int64_t kCodeLifetimeSeconds = std::int64_t{5} * 60;
    static constexpr int kTriesPerCode = 5;
    static constexpr std::int64_t kSendWindowSeconds = 60;
    static constexpr int kSendsPerWindow = 3;
    static constexpr std::int64_t kProofLifetimeSeconds = std::int64_t{10} * 60;

    explicit PhoneCodes(Store &store) : m_store(store) {}

    // Stores a fresh code for the phone and this purpose and answers it (there is no SMS
    // gateway here: the caller hands it back as the dev code).
    std::string send(CodeIntent intent, const std::string &phone);

    // Consumes the pending code when it matches; a wrong code uses up one try.
    void verify(CodeIntent intent, const std::string &phone, const std::string &code);

    std::string issueProof(const std::string &phone);
    // The phone that a proof verified. The proof is spent, whether or not it was still valid.
    std::string redeemProof(const std::string &proof);

private:
    Store &m_store;
};

} // namespace tavero::devservice
