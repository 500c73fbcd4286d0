/*
 * Keeps a queue of times per key and trims it lazily: count drops expired times from the front, so
 * it changes the map as well as reading it. This relies on times being added in ascending order.
 */
#include "recent_events.h"

#include <algorithm>

namespace tavero::devservice {

int RecentEvents::count(const std::string &key, std::int64_t now) {
    const auto it = m_times.find(key);
    if (it == m_times.end()) return 0;
    Times &times = it->second;
    // With a window of 60 and now at 100, an event at 40 has expired and one at 41 still counts.
    while (!times.empty() && times.front() <= now - m_windowSeconds)
        times.pop_front();
    if (times.empty()) {
        m_times.erase(it);
        return 0;
    }
    return static_cast<int>(times.size());
}

void RecentEvents::add(const std::string &key, std::int64_t at) { m_times[key].push_back(at); }

void RecentEvents::removeOne(const std::string &key, std::int64_t at) {
    const auto it = m_times.find(key);
    if (it == m_times.end()) return;
    Times &times = it->second;
    // The latest match: events are appended in time order and only the oldest expire.
    const auto found = std::find(times.rbegin(), times.rend(), at);
    // A reverse iterator's base() lies one past its element, hence the extra step.
    if (found != times.rend()) times.erase(std::next(found).base());
    if (times.empty()) m_times.erase(it);
}

void RecentEvents::erase(const std::string &key) { m_times.erase(key); }

void RecentEvents::clear() { m_times.clear(); }

void RecentEvents::age(std::int64_t seconds) {
    for (auto &[key, times] : m_times)
        for (std::int64_t &at : times)
            at -= seconds;
}

} // namespace tavero::devservice
