#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavero {

// A value that is still being decoded from a text that is probably already its compact form
// (a reply's body). The cache writes the text at once, inside its transaction, and waits for
// the decoding's outcome before it commits: the write runs beside the decoding instead of
// after it. One side settles it, once, from any thread; the cache's thread waits for that.
class PendingValue {
public:
    struct Outcome {
        // The decoding failed, or its result must not be stored: every change is undone.
        bool withdrawn = true;
        // Set when the text written ahead is not the value's compact text: the text to store
        // instead. Empty when the text stands.
        QByteArray text;
    };

    PendingValue() = default;
    PendingValue(const PendingValue &) = delete;
    PendingValue &operator=(const PendingValue &) = delete;

    // The text written ahead is the decoded value's compact text. Only the first settling counts.
    void confirmText() { settle({false, {}}); }
    // The decoded value's compact text, to be stored in place of the text written ahead.
    void confirmReplacement(QByteArray text) { settle({false, std::move(text)}); }
    // Nothing is to be stored. Also done by Withdrawal, on every way out of the decoding.
    void withdraw() { settle({}); }

    // Blocks until the value is settled; the one waiter takes the outcome. A value left
    // unsettled for a minute (no decoding takes a tenth of that) counts as withdrawn, so that
    // the cache's thread never waits for good on a caller that went away.
    [[nodiscard]] Outcome wait() {
        std::unique_lock lock(m_mutex);
        if (!m_settledChanged.wait_for(lock, std::chrono::minutes(1), [this] { return m_settled; })) return {};
        return std::move(m_outcome);
    }

    // Withdraws the value when it goes out of scope unless it was confirmed by then, so that
    // a decoding that fails, is overtaken or is destroyed never leaves the cache waiting.
    class Withdrawal {
    public:
        explicit Withdrawal(std::shared_ptr<PendingValue> pending) : m_pending(std::move(pending)) {}
        ~Withdrawal() {
            if (m_pending) m_pending->withdraw();
        }
        Withdrawal(const Withdrawal &) = delete;
        Withdrawal &operator=(const Withdrawal &) = delete;

    private:
        std::shared_ptr<PendingValue> m_pending;
    };

private:
    void settle(Outcome outcome) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_settled) return;
            m_outcome = std::move(outcome);
            m_settled = true;
        }
        m_settledChanged.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_settledChanged;
    bool m_settled = false; // under m_mutex
    Outcome m_outcome;      // under m_mutex
};

} // namespace tavero
