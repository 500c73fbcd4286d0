#pragma once

#include "network_link_classifier.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavero::linuxhost {

// Follows the host's network interfaces and addresses through rtnetlink on a thread of its
// own and answers, whenever asked, which kinds of network link are up.
class NetworkLinkMonitor {
public:
    // Starts following at once; the first full picture arrives shortly after.
    NetworkLinkMonitor();
    // Stops the thread and waits for it; never blocks on the kernel.
    ~NetworkLinkMonitor();
    NetworkLinkMonitor(const NetworkLinkMonitor &) = delete;
    NetworkLinkMonitor &operator=(const NetworkLinkMonitor &) = delete;

    // "wifi", "mobile", "ethernet", "other" (in this order, each at most once), or just
    // "none". Waits for the first picture if it is not there yet; throws std::runtime_error
    // when the kernel cannot be asked, or when the first picture does not come in time.
    [[nodiscard]] QStringList linkNames() const;

private:
    void run();
    void follow();
    void publish(std::vector<LinkFacts> links);
    void fail(const std::string &reason);

    static constexpr std::chrono::seconds firstPictureTimeout{2};

    int m_wakeDescriptor = -1; // eventfd that tells the thread to stop
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_pictureArrived;
    bool m_hasPicture = false;
    std::string m_failure;
    std::vector<LinkFacts> m_links;
    std::thread m_thread;
};

} // namespace tavero::linuxhost
