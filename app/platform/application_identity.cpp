/*
 * Derives the build's identity from its service origin and extra CA, and from that identity the
 * path of its folder.
 */
#include "platform/application_identity.h"

#include "core/failures.h"
#include "tavero/build_config.h"

#include <QDir>
#include <QStandardPaths>

namespace tavero::platform {

ApplicationIdentity identityFor(std::string_view baseUrl, std::string_view extraCaPem) {
    // The origin must match to the character: even a trailing slash yields the development
    // identity.
    if (baseUrl == productionOrigin && extraCaPem.empty()) return {"com.tavero.desk", "Tavero", false};
    return {"com.tavero.desk.dev", "Tavero (development)", true};
}

const ApplicationIdentity &applicationIdentity() {
    static const ApplicationIdentity identity = identityFor(build::baseUrl, build::extraCaPem);
    return identity;
}

QString applicationSupportDirectory(const ApplicationIdentity &identity) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Joined to an empty base, the id would become a path relative to the working directory.
    if (base.isEmpty()) throw CacheFailure("The system reports no application-support directory.");
    // Only composes the path; the folder is not created here.
    return QDir(base).filePath(QString::fromLatin1(identity.applicationId));
}

QString applicationSupportDirectory() { return applicationSupportDirectory(applicationIdentity()); }

} // namespace tavero::platform
