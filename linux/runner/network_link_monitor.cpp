/*
 * Keeps a current list of network interfaces on a worker thread and answers queries from it. The
 * thread feeds dump replies and change notifications from one rtnetlink socket into a table that
 * it alone touches, and publishes a copy once a links dump and then an addresses dump have
 * completed. Queries read that copy, the picture flag and the failure text under one mutex. An
 * eventfd tells the thread to end.
 */
#include "network_link_monitor.h"

#include "network_link_netlink.h"
#include "network_link_table.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tavero::linuxhost {

namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before asking again after the kernel turned a dump request down.
constexpr std::chrono::milliseconds dumpRetryDelay{200};

} // namespace

// The wake descriptor has to exist before the thread starts, because the destructor stops the
// thread through it. Without one no thread runs, and the recorded failure makes linkNames() throw
// at once instead of waiting.
NetworkLinkMonitor::NetworkLinkMonitor() {
    m_wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeDescriptor < 0) {
        fail(std::system_error(errno, std::generic_category(), "eventfd").what());
        return;
    }
    m_thread = std::thread([this] { run(); });
}

NetworkLinkMonitor::~NetworkLinkMonitor() {
    if (m_thread.joinable()) {
        const std::uint64_t stop = 1;
        // An eventfd write of 1 cannot block or fail while its counter is far from full.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeDescriptor, &stop, sizeof stop);
        // Joining comes before the close, since the thread polls this descriptor until it returns.
        m_thread.join();
    }
    if (m_wakeDescriptor >= 0) ::close(m_wakeDescriptor);
}

QStringList NetworkLinkMonitor::linkNames() const {
    std::unique_lock lock(m_mutex);
    const bool settled = m_pictureArrived.wait_for(lock, firstPictureTimeout,
                                                   [this] { return m_hasPicture || !m_failure.empty(); });
    // Checked ahead of the picture: m_failure is never cleared, so a failure after a good picture
    // also ends in a throw rather than a stale answer.
    if (!m_failure.empty()) throw std::runtime_error("network links cannot be followed: " + m_failure);
    if (!settled) throw std::runtime_error("network links not known yet");
    return linkNamesFor(m_links);
}

void NetworkLinkMonitor::run() {
    // An exception leaving a std::thread's function would terminate the process.
    try {
        follow();
    } catch (const std::exception &error) {
        fail(error.what());
    }
}

void NetworkLinkMonitor::follow() {
    RtnetlinkSocket socket;
    LinkTable table;

    // A full picture takes two dumps, links and then addresses. Notifications that arrive
    // in between go into the same table; the picture is published only once both are done.
    enum class Sync { Idle, Links, Addresses };
    Sync sync = Sync::Idle;
    std::uint32_t dumpSequence = 0;
    bool dumpSpoiled = false; // notifications were lost or the kernel flagged the dump as inconsistent
    std::optional<Clock::time_point> retryAt;

    // A refused request leaves Idle together with a set retryAt, a pair that holds back publishing
    // until the retry starts over from the links.
    const auto requestDump = [&](Sync step, std::uint16_t messageType) {
        try {
            dumpSequence = socket.requestDump(messageType);
            sync = step;
        } catch (const std::system_error &) {
            sync = Sync::Idle;
            retryAt = Clock::now() + dumpRetryDelay;
        }
    };
    const auto startSync = [&] {
        // A dump lists only what exists now, so an interface whose removal was missed would linger
        // in an uncleared table.
        table.clear();
        dumpSpoiled = false;
        retryAt.reset();
        requestDump(Sync::Links, RTM_GETLINK);
    };
    startSync();

    for (;;) {
        int timeoutMs = -1;
        if (retryAt) {
            // Rounded up so that poll does not wake early and spin: 0.4 ms left becomes 1. An
            // overdue time becomes 0, as a negative timeout would wait without end.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*retryAt - Clock::now());
            timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd watched[2] = {{socket.descriptor(), POLLIN, 0}, {m_wakeDescriptor, POLLIN, 0}};
        const int ready = ::poll(watched, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (watched[1].revents != 0) return;
        if (retryAt && Clock::now() >= *retryAt) startSync();

        // Drains the socket before publishing, so a burst of changes leads to one new picture.
        for (;;) {
            const RtnetlinkSocket::Datagram datagram = socket.receive();
            if (datagram.status == RtnetlinkSocket::Datagram::Status::NothingWaiting) break;
            if (datagram.status == RtnetlinkSocket::Datagram::Status::Lost) {
                // The table may now miss a change: start over, or once the running dump ends.
                if (sync == Sync::Idle)
                    startSync();
                else
                    dumpSpoiled = true;
                continue;
            }

            auto remaining = static_cast<int>(datagram.bytes.size());
            for (auto *message = reinterpret_cast<const nlmsghdr *>(datagram.bytes.data());
                 NLMSG_OK(message, remaining); message = NLMSG_NEXT(message, remaining)) {
                // Replies carry the sequence number of their request; whatever has another number
                // is applied as a plain notification, even in the middle of a dump.
                const bool ofDump = sync != Sync::Idle && message->nlmsg_seq == dumpSequence;
                if (!ofDump) {
                    table.apply(*message);
                    continue;
                }
                if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) dumpSpoiled = true;
                if (message->nlmsg_type == NLMSG_DONE) {
                    // A spoiled links dump still goes on to the addresses; dumpSpoiled is kept
                    // until their end, so one check covers both dumps.
                    if (sync == Sync::Links)
                        requestDump(Sync::Addresses, RTM_GETADDR);
                    else if (dumpSpoiled)
                        startSync();
                    else
                        sync = Sync::Idle;
                } else if (message->nlmsg_type == NLMSG_ERROR) {
                    sync = Sync::Idle;
                    retryAt = Clock::now() + dumpRetryDelay;
                } else {
                    table.apply(*message);
                }
            }
        }

        // While a sync or a retry is pending, queries keep getting the last published picture.
        if (sync == Sync::Idle && !retryAt) publish(table.facts());
    }
}

void NetworkLinkMonitor::publish(std::vector<LinkFacts> links) {
    {
        const std::lock_guard lock(m_mutex);
        m_links = std::move(links);
        m_hasPicture = true;
    }
    m_pictureArrived.notify_all();
}

void NetworkLinkMonitor::fail(const std::string &reason) {
    {
        const std::lock_guard lock(m_mutex);
        // An empty m_failure stands for no failure, so an empty reason has to be given a text.
        m_failure = reason.empty() ? std::string("unknown failure") : reason;
    }
    m_pictureArrived.notify_all();
}

} // namespace tavero::linuxhost
