#include "Warden/WardenLog.hpp"

#include <cstdio>
#include <unistd.h>

void NSLog(const std::string& message) {
    std::string line = "Warden[" + std::to_string(::getpid()) + "] " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
