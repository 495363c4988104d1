/*
 * Checks the fixed UTC text of a date, and that dates it cannot express give an empty string.
 */
#include "platform/foundation/Date.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DateTest, DescriptionIsTheInstantInUTC) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are dropped, so 978307199.75 stays in the old year. 1e300 is finite but far beyond
    // any calendar year.
    const Case cases[] = {
        {1893456000.0, "2030-01-01 00:00:00 +0000"},
        {0.0, "1970-01-01 00:00:00 +0000"},
        {978307199.75, "2000-12-31 23:59:59 +0000"},
        {-11644473600.0, "1601-01-01 00:00:00 +0000"},
        {std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {1e300, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Date(c.seconds).description(), c.text) << c.seconds;
}

} // namespace
