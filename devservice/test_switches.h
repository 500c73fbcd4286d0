#pragma once

#include "documents.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavero::devservice {

// A reply that a test asked for instead of the real one.
struct CannedReply {
    int status = 503;
    std::string body;
    std::string contentType;
};

// What to do to one request before it is answered.
struct FaultPlan {
    std::chrono::milliseconds delay{0};
    std::optional<CannedReply> reply;
    bool drop = false; // close the connection part-way through the reply
};

// The switches that end-to-end tests flip on a service started in test mode: faults for the
// next replies of a path (delays, canned statuses, dropped connections) and the dashboard's
// shape. Safe to use from the server's threads.
class TestSwitches {
public:
    enum class ShapeMode { Stats, Flat, Alternate };

    // path: one exact path, or empty for every /api/native/ path.
    // count: how many replies the fault applies to; 0 means until reset.
    void addDelay(const std::string &path, std::chrono::milliseconds delay, int count);
    void addReply(const std::string &path, CannedReply reply, int count);
    void addDrop(const std::string &path, int count);

    // Takes the faults that apply to one request: all matching delays add up; the oldest
    // matching canned reply or drop decides the reply.
    FaultPlan take(const std::string &path);

    void setShape(ShapeMode mode);
    // The shape of the next dashboard reply; under Alternate, flat and stats take turns.
    DashboardShape nextShape();

    void reset();

private:
    enum class Kind { Delay, Reply, Drop };
    struct Fault {
        Kind kind;
        std::string path;
        int remaining; // 0: until reset
        std::chrono::milliseconds delay{0};
        CannedReply reply;
    };

    void add(Fault fault);

    std::mutex m_mutex;
    std::vector<Fault> m_faults;
    ShapeMode m_shape = ShapeMode::Stats;
    bool m_nextFlat = true;
};

} // namespace tavero::devservice
