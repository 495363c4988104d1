#pragma once
// Names Warden as the tool that the installation kit installs for this Courier: the Warden
// identifier of the edition whose Courier identifier is this bundle's, "" when none matches.

#include "platform/launchd/PrivilegedHelperKit.hpp"

#include <string>

class HelperClient : public PrivilegedHelperClient<HelperClient> {
public:
    static std::string helperToolIdentifier();
};

// Courier's own bundle identifier; a bundle without one cannot run.
std::string courierBundleIdentifier();
