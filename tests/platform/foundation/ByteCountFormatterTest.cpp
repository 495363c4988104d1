/*
 * Formats byte counts in decimal units, where 1000 bytes make a KB, and compares the text. The
 * decimal separator comes from a fixed string, a function or the locale, and the unit words may
 * pass through a lookup function.
 */
#include "platform/foundation/ByteCountFormatter.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(ByteCountFormatterTest, FileStyle) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // Rounding comes before the final choice of unit. KB has no decimals, so 1500 gives 2 KB, and
    // 999'500 would round to 1000 KB and becomes 1 MB. MB has one decimal: 999'950'000 would round
    // to 1000.0 MB and becomes 1 GB, while one byte less stays at 999.9 MB. GB and above have two,
    // with trailing zeros dropped. Halves round away from zero, so -1'500 gives -2 KB.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'449'999, "1.4 MB"},
        {2'000'000, "2 MB"},
        {999'950'000, "1 GB"},
        {999'949'999, "999.9 MB"},
        {1'234'567'890, "1.23 GB"},
        {1'005'000'000, "1.01 GB"},
        {1'100'000'000, "1.1 GB"},
        {2'500'000'000'000, "2.5 TB"},
        {9'223'372'036'854'775'807, "9.22 EB"},
        {-1, "-1 byte"},
        {-1'500, "-2 KB"},
    };
    ByteCountFormatter formatter(".");
    for (const auto& c : cases)
        EXPECT_EQ(formatter.string(c.bytes), c.text) << c.bytes;
}

TEST(ByteCountFormatterTest, UsesTheGivenDecimalSeparator) {
    ByteCountFormatter formatter(",");
    EXPECT_EQ(formatter.string(1'500'000), "1,5 MB");
    EXPECT_EQ(formatter.string(1'234'567'890), "1,23 GB");
    EXPECT_EQ(formatter.string(1500), "2 KB");
}

TEST(ByteCountFormatterTest, DefaultsToTheLocaleSeparator) {
    // Tests run in the C locale.
    EXPECT_EQ(ByteCountFormatter().string(1'500'000), "1.5 MB");
}

TEST(ByteCountFormatterTest, WordsComeFromTheGivenTable) {
    const std::map<std::string, std::string> french = {{"Zero KB", "Zéro Ko"}, {"byte", "octet"},
                                                       {"bytes", "octets"},    {"KB", "Ko"},
                                                       {"MB", "Mo"},           {"GB", "Go"}};
    // Words without an entry come back in English, which is why the last case below ends in TB.
    // Zero KB is looked up as one phrase, not as a number and a unit.
    ByteCountFormatter formatter(",", [&](const std::string& english) {
        auto it = french.find(english);
        return it == french.end() ? english : it->second;
    });
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {{0, "Zéro Ko"},
                          {1, "1 octet"},
                          {999, "999 octets"},
                          {1500, "2 Ko"},
                          {1'500'000, "1,5 Mo"},
                          {1'234'567'890, "1,23 Go"},
                          {2'500'000'000'000, "2,5 TB"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatter.string(c.bytes), c.text) << c.bytes;
}

TEST(ByteCountFormatterTest, AskedSeparatorIsReadAtEachCount) {
    std::string separator = ".";
    // The formatter is const and keeps the function, not its result, so the change to separator
    // below shows in the next string.
    const ByteCountFormatter formatter([&separator] { return separator; }, {});
    EXPECT_EQ(formatter.string(1'500'000), "1.5 MB");
    separator = ",";
    EXPECT_EQ(formatter.string(1'500'000), "1,5 MB");
}
