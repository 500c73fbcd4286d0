#pragma once

#include <nlohmann/json.hpp>

namespace tavero {

// Every JSON value of the application: members keep the order in which they were inserted,
// so documents from the service are cached and sent exactly as they arrived.
using Json = nlohmann::ordered_json;

} // namespace tavero
