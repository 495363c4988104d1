/*
 * Checks that hexDigitValue reads the sixteen hex digits in both cases and gives -1 for other
 * characters.
 */
#include "platform/foundation/HexDigit.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

TEST(HexDigitTest, DigitsOfEitherCaseAndNothingElse) {
    const std::string digits = "0123456789abcdef";
    for (int v = 0; v < 16; ++v) {
        const char lower = digits[static_cast<std::size_t>(v)];
        EXPECT_EQ(hexDigitValue(lower), v) << lower;
        EXPECT_EQ(hexDigitValue(static_cast<char>(std::toupper(lower))), v) << lower;
    }
    // Six of these stand directly beside a digit range in ASCII.
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '%', '\0', '\xff'})
        EXPECT_EQ(hexDigitValue(c), -1) << int(c);
}
