/*
 * Creates the demo venue and its owner together, once; a store that already has the venue keeps
 * its old password.
 */
#include "seed.h"

#include "secrets.h"
#include "validation.h"

namespace tavero::devservice {

void seedDemoAccount(Store &store, const std::string &password) {
    if (store.demoVenueId()) return;
    // Hashed before the transaction opens, because hashing is slow and may wait for its slot.
    const std::string hash = secrets::hashPassword(password);
    store.transaction([&] {
        VenueRow venue{0, DemoAccount::kVenue, validation::slugFor(DemoAccount::kVenue), "Tavero POS", true, true};
        venue.id = store.insertVenue(venue);
        store.insertUser(UserRow{0, venue.id, DemoAccount::kOwner, std::string(DemoAccount::kEmail),
                                 std::string(DemoAccount::kPhone), hash});
    });
}

} // namespace tavero::devservice
