/*
 * Reads the system clock into a Date and writes a Date as fixed UTC text.
 */
#include "platform/foundation/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

Date Date::now() {
    using namespace std::chrono;
    return Date(duration<double>(system_clock::now().time_since_epoch()).count());
}

std::string Date::description() const {
    double seconds = timeIntervalSince1970;
    // Checked before the cast below, since converting an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "";
    // Floor rounds dates before 1970 downwards too: -0.5 gives 23:59:59, not 00:00:00.
    auto whole = static_cast<time_t>(std::floor(seconds));
    struct tm t {};
    if (!gmtime_r(&whole, &t)) return "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d %02d:%02d:%02d +0000",
                  static_cast<long long>(t.tm_year) + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return buffer;
}
