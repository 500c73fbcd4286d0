#include "NetworkLinkPlugin.h"

#include "platform/network_links.h"
#include "platform/plugin_registry.h"

#import <Network/Network.h>

#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>

namespace tavero::macoshost {
namespace {

// Holds the monitor's latest answer; written on the monitor's queue, read on the UI thread.
class PathState {
public:
    void update(nw_path_t path) {
        QStringList names;
        if (nw_path_get_status(path) == nw_path_status_satisfied) {
            if (nw_path_uses_interface_type(path, nw_interface_type_wifi)) names << QStringLiteral("wifi");
            if (nw_path_uses_interface_type(path, nw_interface_type_cellular)) names << QStringLiteral("mobile");
            if (nw_path_uses_interface_type(path, nw_interface_type_wired)) names << QStringLiteral("ethernet");
            if (nw_path_uses_interface_type(path, nw_interface_type_other)) names << QStringLiteral("other");
        }
        if (names.isEmpty()) names << QStringLiteral("none");
        std::lock_guard lock(m_mutex);
        m_names = names;
    }
    QStringList names() const {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_names{QStringLiteral("none")};
};

} // namespace

void registerNetworkLinkPlugin(platform::PluginRegistry &registry) {
    auto state = std::make_shared<PathState>();
    nw_path_monitor_t monitor = nw_path_monitor_create();
    nw_path_monitor_set_queue(monitor, dispatch_get_global_queue(QOS_CLASS_UTILITY, 0));
    nw_path_monitor_set_update_handler(monitor, ^(nw_path_t path) {
      state->update(path);
    });
    nw_path_monitor_start(monitor);

    registry.registerChannel(QString::fromLatin1(networkLinkPluginKey),
                             QString::fromLatin1(platform::networkLinkChannel),
                             [state, monitor](const QString &method, const QVariant &) -> QCoro::Task<QVariant> {
                                 (void)monitor; // kept alive with the channel
                                 if (method != QLatin1String(platform::networkLinkCheckMethod))
                                     throw platform::MissingPluginException("no method " + method.toStdString());
                                 const QStringList names = state->names();
                                 co_return QVariant(names);
                             });
}

} // namespace tavero::macoshost
