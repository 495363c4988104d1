#pragma once
// Warden serves root and the users whose requests installed it. A test that drives the chain as
// an unprivileged user first has the built bundle's installer add that user, as the
// administrator prompt would, running it as root the way pkexec does for the user.

#include <string>
#include <sys/types.h>

namespace admit {

// Installs the built Warden into the current root for the user; "" when it worked, otherwise
// what went wrong. The launchd stand-in of the root must be running.
std::string user(uid_t uid);

} // namespace admit
