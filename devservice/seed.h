#pragma once

#include "store.h"

namespace tavero::devservice {

// The demo account that a fresh state directory starts with. It exists only in this local
// stand-in; its password is a setting (--demo-password) that the run script prints.
struct DemoAccount {
    static constexpr const char *kVenue = "Saffron Table, Indiranagar";
    static constexpr const char *kOwner = "Ananya Rao";
    static constexpr const char *kEmail = "demo@tavero.test";
    static constexpr const char *kPhone = "9876543210";
};

// Creates the demo venue and its owner, with `password`, unless the store has them already.
void seedDemoAccount(Store &store, const std::string &password);

} // namespace tavero::devservice
