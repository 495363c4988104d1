/*
 * Pins down how raw host bytes become text: well-formed UTF-8 passes through unchanged, broken
 * sequences turn into U+FFFD, and a fixed-size field ends at its first zero byte or at its size.
 */
#include "platform/host/HostString.hpp"

#include <gtest/gtest.h>

TEST(HostStringTest, IllFormedSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"\xE2\x82", "\xEF\xBF\xBD"},             // cut short: one character for the whole prefix
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xFF\xFEok", "\xEF\xBF\xBD\xEF\xBF\xBDok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostString::decodingUTF8(c.bytes), c.text) << c.bytes;
}

TEST(HostStringTest, FieldsEndAtTheirFirstZeroByteOrTheirSize) {
    const char field[8] = {'a', 'b', '\0', 'c', 'd', 'e', 'f', 'g'};
    EXPECT_EQ(HostString::fromField(field, sizeof field), "ab");
    // No terminator here, so the size passed in is the only bound; looking further for a zero byte
    // would run off the array.
    const char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(HostString::fromField(full, sizeof full), "wxyz");
}
