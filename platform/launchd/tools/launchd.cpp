// The launchd stand-in as a program: serves the jobs of the launch-daemons folder below
// TIDVEL_ROOT (or of the real system when it is unset).

#include "platform/launchd/Launchd.hpp"

#include <cstdio>

int main() {
    Launchd launchd;
    std::string error;
    if (!launchd.start(error)) {
        std::fprintf(stderr, "launchd: %s\n", error.c_str());
        return 1;
    }
    std::printf("launchd: ready\n");
    std::fflush(stdout);
    launchd.run();
}
