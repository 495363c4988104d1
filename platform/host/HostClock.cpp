/*
 * Gives the time in seconds, from the system or from a Fixed object while one lives.
 */
#include "platform/host/HostClock.hpp"

#include <atomic>
#include <ctime>

namespace {
std::atomic<bool> fixed{false};
std::atomic<std::int64_t> fixedSeconds{0};
} // namespace

std::int64_t HostClock::now() {
    if (fixed.load()) return fixedSeconds.load();
    return static_cast<std::int64_t>(std::time(nullptr));
}

HostClock::Fixed::Fixed(std::int64_t seconds) {
    // Remembers an outer fixed time, so nested objects restore it when destroyed in reverse order.
    if (fixed.load()) previous_ = fixedSeconds.load();
    fixedSeconds.store(seconds);
    fixed.store(true);
}

HostClock::Fixed::~Fixed() {
    if (previous_)
        fixedSeconds.store(*previous_);
    else
        fixed.store(false);
}
