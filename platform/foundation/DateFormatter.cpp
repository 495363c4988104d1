/*
 * Walks the pattern once from left to right, copying quoted text and replacing each run of one
 * repeated letter with a local-time field, the run's length setting the field's width.
 */
#include "platform/foundation/DateFormatter.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// The width is a minimum: 7 at width 2 gives "07", while 2031 at width 1 stays whole.
std::string padded(long long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

} // namespace

std::string DateFormatter::string(const Date& date) const {
    double seconds = date.timeIntervalSince1970;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "";
    auto whole = static_cast<time_t>(std::floor(seconds));
    struct tm t {};
    if (!localtime_r(&whole, &t)) return "";
    long long year = static_cast<long long>(t.tm_year) + 1900;

    std::string out;
    const std::string& f = dateFormat;
    for (std::size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c == '\'') {
            // Two quotes side by side give one quote character; a quote never closed takes the
            // rest of the pattern as text.
            std::size_t end = f.find('\'', i + 1);
            if (end == i + 1)
                out.push_back('\'');
            else
                out.append(f, i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
            i = end == std::string::npos ? f.size() : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < f.size() && f[i + run] == c)
            ++run;
        int width = static_cast<int>(run);
        switch (c) {
        case 'y':
            // Only "yy" shortens the year, 2031 to "31"; adding 100 keeps the remainder from being
            // negative for years below zero.
            out += run == 2 ? padded(((year % 100) + 100) % 100, 2) : padded(year, width);
            break;
        case 'M':
            out += padded(t.tm_mon + 1, width);
            break;
        case 'd':
            out += padded(t.tm_mday, width);
            break;
        case 'H':
            out += padded(t.tm_hour, width);
            break;
        case 'm':
            out += padded(t.tm_min, width);
            break;
        case 's':
            out += padded(t.tm_sec, width);
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}
