#include "platform/application_identity.h"

#include "tavero/build_config.h"

namespace tavero::platform {

ApplicationIdentity identityFor(std::string_view baseUrl, std::string_view extraCaPem) {
    if (baseUrl == productionOrigin && extraCaPem.empty()) return {"com.tavero.desk", "Tavero", false};
    return {"com.tavero.desk.dev", "Tavero (development)", true};
}

const ApplicationIdentity &applicationIdentity() {
    static const ApplicationIdentity identity = identityFor(build::baseUrl, build::extraCaPem);
    return identity;
}

} // namespace tavero::platform
