#pragma once
// The one place where fixed locations of the Mac file system turn into paths on this host.
// With TIDVEL_ROOT set, every such location lies below that folder, so tests and the sample home
// never touch the real system.

#include <string>
#include <string_view>

class HostPaths {
public:
    // The folder named by TIDVEL_ROOT without a trailing "/", or "" when unset. Read on every call,
    // so a test may set it before each case.
    static std::string root();
    // root() followed by an absolute Mac path, such as "/Applications" or "/private/var/folders".
    static std::string resolve(std::string_view macPath);
    // The account's home directory (from the user database, not the login name), through resolve().
    static std::string homeDirectory();
    // The inverse of resolve(): a host path below root() as the Mac path it stands for; other
    // paths unchanged.
    static std::string unresolve(std::string_view hostPath);
};

// The current user's login name.
std::string NSUserName();
