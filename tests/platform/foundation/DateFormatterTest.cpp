/*
 * Formats fixed instants with date patterns under time zones set through the TZ variable. The zone
 * is process-wide, so a scoped helper sets it and puts the old one back before the next block.
 */
#include "platform/foundation/DateFormatter.hpp"

#include "tests/support/ScopedEnvironment.hpp"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

class TimeZone {
public:
    // The variable must be set before tzset reads it, which the initialiser list ensures.
    explicit TimeZone(const char* tz) : env_({}, {{"TZ", tz}}) { tzset(); }
    // The library keeps the zone it read, so it reads again once the old one is back.
    ~TimeZone() {
        env_.restore();
        tzset();
    }

private:
    ScopedEnvironment env_;
};

} // namespace

TEST(DateFormatterTest, ListFormatInLocalTime) {
    DateFormatter f;
    f.dateFormat = "yyyy-MM-dd HH:mm";
    {
        TimeZone tz("UTC0");
        EXPECT_EQ(f.string(Date(1520431500)), "2018-03-07 14:05");
        EXPECT_EQ(f.string(Date(1520431500.99)), "2018-03-07 14:05");
        EXPECT_EQ(f.string(Date(0)), "1970-01-01 00:00");
        // One second before the epoch falls in the previous minute, so times before 1970 round
        // down and not towards zero.
        EXPECT_EQ(f.string(Date(-1)), "1969-12-31 23:59");
    }
    {
        // POSIX counts offsets westwards, so -2 means two hours ahead of UTC: 14:05 becomes 16:05.
        TimeZone tz("XXX-2");
        EXPECT_EQ(f.string(Date(1520431500)), "2018-03-07 16:05");
    }
}

TEST(DateFormatterTest, OtherPatternLetters) {
    TimeZone tz("UTC0");
    DateFormatter f;
    f.dateFormat = "d.M.yy 'at' H:mm:ss";
    EXPECT_EQ(f.string(Date(1520431509)), "7.3.18 at 14:05:09");
}

TEST(DateFormatterTest, NonFiniteDatesGiveNoText) {
    DateFormatter f;
    f.dateFormat = "yyyy-MM-dd HH:mm";
    EXPECT_EQ(f.string(Date(std::numeric_limits<double>::quiet_NaN())), "");
    EXPECT_EQ(f.string(Date(std::numeric_limits<double>::infinity())), "");
    EXPECT_EQ(f.string(Date(-std::numeric_limits<double>::infinity())), "");
    // The distant past is a finite date, so it still has to give text.
    EXPECT_FALSE(f.string(Date::distantPast()).empty());
}
