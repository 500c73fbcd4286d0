#include "desk_service.h"

#include "api_error.h"
#include "clock.h"
#include "json_reply.h"
#include "secrets.h"
#include "validation.h"

#include <ctime>

namespace tavero::devservice {
namespace {

using Lock = std::lock_guard<std::mutex>;

const DaySnapshot &emptyDay() {
    static const DaySnapshot day;
    return day;
}

std::string todayLabel() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return dayLabel(local);
}

// The members every code request shares: the channel, the purpose and a valid mobile number.
struct CodeRequest {
    CodeIntent intent;
    std::string phone;
};

CodeRequest readCodeRequest(const Json &body) {
    if (textMember(body, "channel") != "phone") throw ApiError(400, "Codes can only be sent to a mobile number.");
    const std::string intent = textMember(body, "intent");
    if (intent != "login" && intent != "signup")
        throw ApiError(400, "A code is either for logging in or for signing up.");
    std::string phone = textMember(body, "phone");
    if (!validation::isIndianMobile(phone)) throw ApiError(400, "Enter a 10-digit Indian mobile number.");
    return {intent == "login" ? CodeIntent::Login : CodeIntent::Signup, std::move(phone)};
}

} // namespace

DeskService::DeskService(Store &store)
    : m_store(store),
      m_accounts(store),
      m_codes(store),
      m_dummyHash(secrets::hashPassword(secrets::newBearerSecret())) {}

Json DeskService::login(const Json &body, const std::string &clientAddress) {
    const std::string email = textMember(body, "email");
    const std::string password = rawTextMember(body, "password");
    if (email.empty() || password.empty()) throw ApiError(400, "Enter your e-mail and password.");
    const std::string account = validation::normaliseEmail(email);
    const std::int64_t triedAt = nowSeconds();
    if (!m_passwordTries.reserve(account, clientAddress, triedAt))
        throw ApiError(429, "Too many wrong passwords. Wait a few minutes and try again.");

    std::optional<UserRow> user;
    {
        Lock lock(m_mutex);
        user = m_accounts.userByEmail(account);
    }
    // The same work whether or not the address has an account (a phone account has no
    // password), and one answer for both, so addresses cannot be probed.
    const bool hasPassword = user && !user->passwordHash.empty();
    const bool matches = secrets::passwordMatches(hasPassword ? user->passwordHash : m_dummyHash, password);
    if (!hasPassword || !matches) throw ApiError(401, "Wrong e-mail or password.");
    m_passwordTries.succeeded(account, clientAddress, triedAt);
    Lock lock(m_mutex);
    return authReply(m_accounts.logInChecked(*user));
}

Json DeskService::signup(const Json &body) {
    const EmailSignup signup{textMember(body, "name"), textMember(body, "email"), rawTextMember(body, "password"),
                             textMember(body, "restaurant"), textMember(body, "kind")};
    Accounts::checkEmailSignup(signup);
    const std::string hash = secrets::hashPassword(signup.password);
    Lock lock(m_mutex);
    return authReply(m_accounts.signUpByEmail(signup, hash));
}

Json DeskService::sendCode(const Json &body, const std::string &clientAddress) {
    const CodeRequest request = readCodeRequest(body);
    Lock lock(m_mutex);
    // Counted before the number is looked up, so the limit also bounds probing which
    // numbers have an account.
    m_codes.admitClient(clientAddress);
    const bool registered = m_accounts.phoneRegistered(request.phone);
    if (request.intent == CodeIntent::Login && !registered)
        throw ApiError(404, "No account uses this mobile number. Sign up first.");
    if (request.intent == CodeIntent::Signup && registered)
        throw ApiError(409, "This mobile number is already registered. Log in instead.");
    // No SMS gateway here: the code goes back in the reply, which the app shows as "Dev code: …".
    return Json{{"via", "dev"}, {"devCode", m_codes.send(request.intent, request.phone)}};
}

Json DeskService::verifyCode(const Json &body) {
    const CodeRequest request = readCodeRequest(body);
    const std::string code = textMember(body, "code");
    if (!validation::isSixDigitCode(code)) throw ApiError(400, "Enter the 6-digit code.");
    Lock lock(m_mutex);
    if (request.intent == CodeIntent::Login) {
        m_codes.verify(request.intent, request.phone, code);
        return authReply(m_accounts.logInByPhone(request.phone));
    }
    // Refuse before the code is spent, so the owner learns at once to log in instead.
    if (m_accounts.phoneRegistered(request.phone))
        throw ApiError(409, "This mobile number is already registered. Log in instead.");
    m_codes.verify(request.intent, request.phone, code);
    return Json{{"proof", m_codes.issueProof(request.phone)}};
}

Json DeskService::registerWithProof(const Json &body) {
    const std::string proof = textMember(body, "proof");
    const std::string name = textMember(body, "name");
    const std::string restaurant = textMember(body, "restaurant");
    const std::string kind = textMember(body, "kind");
    // A refusal for a missing name keeps the proof, so the owner can fix the field and retry.
    Accounts::checkNewVenue(name, restaurant, kind);
    if (proof.empty()) throw ApiError(400, "Verify your mobile number first.");
    Lock lock(m_mutex);
    const std::string phone = m_codes.redeemProof(proof);
    return authReply(m_accounts.signUpByPhone(phone, name, restaurant, kind));
}

Json DeskService::me(const std::optional<std::string> &token) {
    Lock lock(m_mutex);
    return meReply(m_accounts.profileForToken(token));
}

Json DeskService::dashboard(const std::optional<std::string> &token) {
    Lock lock(m_mutex);
    const Profile profile = m_accounts.profileForToken(token);
    // Only the seeded venue has a moving day; a venue signed up here has no sales yet.
    if (!profile.venue.demo) return dashboardDocument(emptyDay(), todayLabel(), DashboardShape::Stats);
    m_demoDay.advance();
    return dashboardDocument(m_demoDay.snapshot(), todayLabel(), DashboardShape::Stats);
}

int DeskService::revokeAll() {
    Lock lock(m_mutex);
    return m_accounts.revokeAll();
}

int DeskService::revokeByEmail(const std::string &email) {
    Lock lock(m_mutex);
    return m_accounts.revokeByEmail(email);
}

int DeskService::revokeByPhone(const std::string &phone) {
    Lock lock(m_mutex);
    return m_accounts.revokeByPhone(phone);
}

int DeskService::expireCodes(const std::optional<std::string> &phone) {
    Lock lock(m_mutex);
    return m_store.expireCodesAndProofs(phone);
}

void DeskService::forgetCodeSends() {
    Lock lock(m_mutex);
    m_codes.forgetSends();
}

void DeskService::ageCodeSends(int seconds) {
    Lock lock(m_mutex);
    m_codes.ageSends(seconds);
}

void DeskService::forgetPasswordTries() { m_passwordTries.forget(); }

} // namespace tavero::devservice
