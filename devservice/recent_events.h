#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace tavero::devservice {

// The times of recent events per key (an account, a client address) over a sliding window,
// for the service's rate limits. Not thread-safe: its owner holds a lock around every call.
class RecentEvents {
public:
    explicit RecentEvents(std::int64_t windowSeconds) : m_windowSeconds(windowSeconds) {}

    // How many events of the key fall inside the window ending at now.
    int count(const std::string &key, std::int64_t now);
    void add(const std::string &key, std::int64_t at);
    // Takes back one event recorded at `at` (one that turned out not to count).
    void removeOne(const std::string &key, std::int64_t at);
    void erase(const std::string &key);
    void clear();
    // Moves every recorded event `seconds` into the past.
    void age(std::int64_t seconds);

private:
    using Times = std::deque<std::int64_t>;

    std::int64_t m_windowSeconds;
    std::map<std::string, Times> m_times;
};

} // namespace tavero::devservice
