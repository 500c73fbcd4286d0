#pragma once

#include "api/api_endpoint.h"
#include "cache/local_cache.h"
#include "service_process.h"
#include "session/session_controller.h"
#include "support/temp_cache.h"
#include "support/wait_for.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

#include <memory>

namespace tavero::e2e {

using devservice::testing::ServiceProcess;

inline constexpr char demoEmail[] = "demo@tavero.test";
inline constexpr char demoPassword[] = "tavero-demo";

// A running local service and a cache file of the app's own.
class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest() : service(std::make_unique<ServiceProcess>("test")) {}

    ApiEndpoint endpoint() const {
        QFile ca(QString::fromStdString(service->caPath().string()));
        EXPECT_TRUE(ca.open(QIODevice::ReadOnly));
        return ApiEndpoint{QUrl(QStringLiteral("https://127.0.0.1:%1").arg(service->port())), ca.readAll()};
    }

    // A session as the app builds it at start-up, on this test's cache and service.
    std::unique_ptr<SessionController> startSession() {
        auto session = std::make_unique<SessionController>(SessionDependencies{temp.cache.get(), serviceEndpoint});
        test::waitFor(session->boot());
        return session;
    }

    std::unique_ptr<ServiceProcess> service;
    ApiEndpoint serviceEndpoint = endpoint();
    test::TempCache temp;
};

} // namespace tavero::e2e
