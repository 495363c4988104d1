/*
 * Checks ASCII-only case folding, where bytes outside A to Z stay as they are.
 */
#include "platform/foundation/AsciiCase.hpp"

#include <gtest/gtest.h>

TEST(AsciiCaseTest, OnlyTheAsciiLettersAreLowered) {
    EXPECT_EQ(AsciiCase::lowered("com.Acme.NOTES"), "com.acme.notes");
    EXPECT_EQ(AsciiCase::lowered("Ärger Ç 7@Z["), "Ärger Ç 7@z[");
    EXPECT_EQ(AsciiCase::lowered(""), "");
}

TEST(AsciiCaseTest, SameLettersButForTheirCase) {
    EXPECT_TRUE(AsciiCase::sameLetters("UTF-8", "utf-8"));
    EXPECT_TRUE(AsciiCase::sameLetters("", ""));
    EXPECT_FALSE(AsciiCase::sameLetters("German", "Germany"));
    // The letters r, g, e, r match, but Ä and ä differ, being non-ASCII.
    EXPECT_FALSE(AsciiCase::sameLetters("Ärger", "äRGER"));
}
