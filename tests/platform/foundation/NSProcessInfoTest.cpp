/*
 * Checks the reported system version, the "at least" comparison and the override that tests can
 * set. The override is static state, so it stays in force until it is cleared.
 */
#include "platform/foundation/NSProcessInfo.hpp"

#include <gtest/gtest.h>

TEST(NSProcessInfoTest, ReportsCurrentSystemAndTestsCanLowerIt) {
    OperatingSystemVersion v = NSProcessInfo::operatingSystemVersion();
    EXPECT_EQ(v.majorVersion, 10);
    EXPECT_EQ(v.minorVersion, 15);
    EXPECT_EQ(v.patchVersion, 0);

    struct Case {
        OperatingSystemVersion asked;
        bool atLeast;
    };
    // Major decides before minor, and minor before patch: 9.99.99 is met by 10.15.0, but 10.15.1
    // is not.
    const Case onCurrent[] = {
        {{10, 12, 0}, true}, {{10, 15, 0}, true}, {{10, 15, 1}, false},
        {{11, 0, 0}, false}, {{9, 99, 99}, true},
    };
    for (const auto& c : onCurrent)
        EXPECT_EQ(NSProcessInfo::isOperatingSystemAtLeast(c.asked), c.atLeast)
            << c.asked.majorVersion << "." << c.asked.minorVersion << "." << c.asked.patchVersion;

    NSProcessInfo::setOperatingSystemVersion(OperatingSystemVersion{10, 11, 6});
    EXPECT_FALSE(NSProcessInfo::isOperatingSystemAtLeast({10, 12, 0}));
    EXPECT_TRUE(NSProcessInfo::isOperatingSystemAtLeast({10, 11, 0}));
    EXPECT_EQ(NSProcessInfo::operatingSystemVersion().patchVersion, 6);

    // Clearing the override keeps 10.11.6 from reaching later tests in the same process.
    NSProcessInfo::setOperatingSystemVersion(std::nullopt);
    EXPECT_TRUE(NSProcessInfo::isOperatingSystemAtLeast({10, 12, 0}));
}
