// The kit's installer, run as root through pkexec: HelperInstaller <tool path> <identifier>.
// It trusts neither argument: the tool is read and checked again here, and only what was checked
// is installed, into the fixed folders for privileged tools and launch daemons.

#include "platform/launchd/PrivilegedHelperKit.hpp"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3 || ::geteuid() != 0) {
        std::fprintf(stderr, "usage: HelperInstaller <tool> <identifier>, as root\n");
        return 64;
    }
    auto error = PrivilegedHelperKit::installAsRoot(argv[1], argv[2]);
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
