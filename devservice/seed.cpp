#include "seed.h"

#include "secrets.h"
#include "validation.h"

namespace tavero::devservice {

void seedDemoAccount(Store &store) {
    if (store.demoVenueId()) return;
    const std::string hash = secrets::hashPassword(DemoAccount::kPassword);
    store.transaction([&] {
        VenueRow venue{0, DemoAccount::kVenue, validation::slugFor(DemoAccount::kVenue), "Tavero POS", true, true};
        venue.id = store.insertVenue(venue);
        store.insertUser(UserRow{0, venue.id, DemoAccount::kOwner, std::string(DemoAccount::kEmail),
                                 std::string(DemoAccount::kPhone), hash});
    });
}

} // namespace tavero::devservice
