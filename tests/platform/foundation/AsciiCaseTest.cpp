#include "platform/foundation/AsciiCase.hpp"

#include <gtest/gtest.h>

TEST(AsciiCaseTest, OnlyTheAsciiLettersAreLowered) {
    EXPECT_EQ(AsciiCase::lowered("com.Acme.NOTES"), "com.acme.notes");
    EXPECT_EQ(AsciiCase::lowered("Ärger Ç 7@Z["), "Ärger Ç 7@z[");
    EXPECT_EQ(AsciiCase::lowered(""), "");
}
