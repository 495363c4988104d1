// The kit's installer, run as root through pkexec: HelperInstaller <tool path> <identifier>.
// It trusts neither argument: the tool is read and checked again here, and only what was checked
// is installed, into the fixed folders for privileged tools and launch daemons. The user it is
// installed for is the one pkexec names as having asked (PKEXEC_UID), or the caller otherwise.

#include "platform/launchd/PrivilegedHelperKit.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
uid_t requestingUser() {
    const char* text = std::getenv("PKEXEC_UID");
    if (!text || !*text) return ::getuid();
    errno = 0;
    char* end = nullptr;
    const unsigned long long uid = std::strtoull(text, &end, 10);
    // A value pkexec cannot have set is nobody's request: the tool then serves only root.
    if (errno != 0 || *end != '\0' || text[0] == '-' || uid >= static_cast<uid_t>(-1)) return 0;
    return static_cast<uid_t>(uid);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || ::geteuid() != 0) {
        std::fprintf(stderr, "usage: HelperInstaller <tool> <identifier>, as root\n");
        return 64;
    }
    auto error = PrivilegedHelperKit::installAsRoot(argv[1], argv[2], requestingUser());
    if (!error) return 0;
    std::fprintf(stderr, "HelperInstaller: %s\n", error->underlying.c_str());
    switch (error->code()) {
    case 1000:
        return 2;
    case 1001:
        return 3;
    case 1002:
        return 4;
    case 1003:
        return 5;
    default:
        return 6;
    }
}
