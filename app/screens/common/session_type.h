#pragma once

#include "session/session_controller.h"

#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// Makes the session a QML type, so screens declare `required property SessionController
// session` and read its loading, online, isSignedIn and error. QML never creates one.
struct SessionControllerForeign {
    Q_GADGET
    QML_FOREIGN(tavero::SessionController)
    QML_NAMED_ELEMENT(SessionController)
    QML_UNCREATABLE("The application creates the one session at start-up.")
};

} // namespace tavero::screens
