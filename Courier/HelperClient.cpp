/*
 * Finds the Warden identifier that belongs to this bundle by passing the bundle's own identifier
 * to Editions, and ends the process if the bundle has none.
 */
#include "Courier/HelperClient.hpp"

#include "app/Editions.hpp"
#include "platform/foundation/Bundle.hpp"

#include <cstdio>
#include <cstdlib>

std::string courierBundleIdentifier() {
    // Read afresh every time; nothing caches it.
    auto identifier = Bundle::main().bundleIdentifier();
    if (!identifier) {
        std::fprintf(stderr, "Courier: the bundle has no CFBundleIdentifier string\n");
        std::abort();
    }
    return *identifier;
}

std::string HelperClient::helperToolIdentifier() {
    return Editions::wardenIdentifier(courierBundleIdentifier());
}
