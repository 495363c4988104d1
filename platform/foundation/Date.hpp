#pragma once
// A point in time as seconds since 1970-01-01 UTC, kept as a double so that dates far in the past
// and the ones the platform uses as "no date" fit without overflow.

#include <compare>
#include <cstdint>
#include <string>

struct Date {
    double timeIntervalSince1970 = 0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : timeIntervalSince1970(secondsSince1970) {}

    static Date now();
    // A file time as the kernel gives it: every reader of the file system makes its dates this one
    // way, so that two readings of one time compare equal.
    static constexpr Date ofFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
        return Date(static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9);
    }
    // The platform's "long ago" and "far ahead" dates: January 1 of year 1 and of year 4001
    // (as the platform counts them, before the Gregorian reform), the values every Mac uses.
    static constexpr Date distantPast() { return Date(-62135769600.0); }
    static constexpr Date distantFuture() { return Date(64092211200.0); }

    // The platform's standard text of an instant, in UTC: "2030-01-01 00:00:00 +0000", the
    // seconds cut down to whole ones. "" for a date that is no finite number or lies past what
    // the calendar functions reach.
    std::string description() const;

    auto operator<=>(const Date&) const = default;
};
