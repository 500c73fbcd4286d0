/*
 * Holds the faults that tests have queued and hands each request its share of them. The add
 * methods append to one list in order of arrival, and take() walks it from the oldest, uses up
 * counts and removes what has run out. One mutex guards the list and the shape settings, as
 * requests arrive on several threads.
 */
#include "test_switches.h"

#include <algorithm>

namespace tavero::devservice {

using Lock = std::lock_guard<std::mutex>;

void TestSwitches::add(Fault fault) {
    Lock lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void TestSwitches::addDelay(const std::string &path, std::chrono::milliseconds delay, int count) {
    add(Fault{Kind::Delay, path, count, delay, {}});
}

void TestSwitches::addReply(const std::string &path, CannedReply reply, int count) {
    add(Fault{Kind::Reply, path, count, {}, std::move(reply)});
}

void TestSwitches::addDrop(const std::string &path, int count) { add(Fault{Kind::Drop, path, count, {}, {}}); }

// With two lasting delays of 100 and 200 ms, then a single 503 and a single drop, the first
// request gets 300 ms and the 503, the second 300 ms and the drop.
FaultPlan TestSwitches::take(const std::string &path) {
    Lock lock(m_mutex);
    FaultPlan plan;
    bool replyChosen = false;
    for (auto &fault : m_faults) {
        if (!fault.path.empty() && fault.path != path) continue;
        if (fault.kind == Kind::Delay) {
            plan.delay += fault.delay;
        } else if (replyChosen) {
            // Skipping the rest of the loop also keeps this fault's count unspent.
            continue; // a later reply fault waits for a later request
        } else {
            replyChosen = true;
            if (fault.kind == Kind::Reply)
                plan.reply = fault.reply;
            else
                plan.drop = true;
        }
        // A used fault with a count runs out; -1 marks it for removal.
        if (fault.remaining > 0) fault.remaining = fault.remaining == 1 ? -1 : fault.remaining - 1;
    }
    // Removal waits for the end of the loop, since erasing inside it would upset the iteration.
    std::erase_if(m_faults, [](const Fault &f) { return f.remaining < 0; });
    return plan;
}

void TestSwitches::setShape(ShapeMode mode) {
    Lock lock(m_mutex);
    m_shape = mode;
    // Alternate starts with flat each time it is set, so a test knows which shape comes first.
    m_nextFlat = true;
}

DashboardShape TestSwitches::nextShape() {
    Lock lock(m_mutex);
    switch (m_shape) {
    case ShapeMode::Stats:
        return DashboardShape::Stats;
    case ShapeMode::Flat:
        return DashboardShape::Flat;
    case ShapeMode::Alternate:
        break;
    }
    const bool flat = m_nextFlat;
    m_nextFlat = !m_nextFlat;
    return flat ? DashboardShape::Flat : DashboardShape::Stats;
}

void TestSwitches::reset() {
    Lock lock(m_mutex);
    m_faults.clear();
    m_shape = ShapeMode::Stats;
    m_nextFlat = true;
}

} // namespace tavero::devservice
