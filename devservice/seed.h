#pragma once

#include "store.h"

namespace tavero::devservice {

// The demo account that a fresh state directory starts with. It exists only in this local
// stand-in, so its password can be printed for newcomers.
struct DemoAccount {
    static constexpr const char *kVenue = "Saffron Table, Indiranagar";
    static constexpr const char *kOwner = "Ananya Rao";
    static constexpr const char *kEmail = "demo@tavero.test";
    static constexpr const char *kPassword = "tavero-demo";
    static constexpr const char *kPhone = "9876543210";
};

// Creates the demo venue and its owner unless the store has them already.
void seedDemoAccount(Store &store);

} // namespace tavero::devservice
