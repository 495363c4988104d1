#include "platform/foundation/ItemStamp.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The text crosses to Warden: it reads back as exactly the stamp, dates to the last bit.
TEST(ItemStampTest, TheTextReadsBackExactly) {
    const ItemStamp stamps[] = {
        {ItemStamp::Type::regular, {2049, 1234567}, 6'000'000, Date::ofFileTime(1'700'000'000, 123'456'789)},
        {ItemStamp::Type::folder, {~0ull, ~0ull}, 0, Date::ofFileTime(0, 1)},
        {ItemStamp::Type::other, {1, 2}, 42, Date::distantPast()},
    };
    for (const auto& stamp : stamps) {
        const auto back = ItemStamp::fromText(stamp.text());
        ASSERT_TRUE(back) << stamp.text();
        EXPECT_EQ(*back, stamp) << stamp.text();
    }
    EXPECT_EQ(ItemStamp{}.text(), "");
    for (const char* bad : {"", "f", "x:1:2:3:4", "f:1:2:3", "f:1:2:3:4:5", "f:-1:2:3:4", "f:1:2:3:4x",
                            "-:1:2:3:4", "f::2:3:4"})
        EXPECT_FALSE(ItemStamp::fromText(bad)) << bad;
}

TEST(ItemStampTest, AFolderIsJudgedByTypeAndIdentityAlone) {
    const ItemStamp file{ItemStamp::Type::regular, {1, 2}, 10, Date::ofFileTime(100, 5)};
    EXPECT_TRUE(file.matches(S_IFREG | 0644, {1, 2}, 10, 100, 5));
    EXPECT_FALSE(file.matches(S_IFREG, {1, 2}, 10, 100, 6)) << "a later date";
    EXPECT_FALSE(file.matches(S_IFREG, {1, 2}, 11, 100, 5)) << "another size";
    EXPECT_FALSE(file.matches(S_IFREG, {1, 3}, 10, 100, 5)) << "another file";
    EXPECT_FALSE(file.matches(S_IFLNK, {1, 2}, 10, 100, 5)) << "a link in its place";
    EXPECT_FALSE(file.matches(S_IFDIR, {1, 2}, 10, 100, 5)) << "a folder in its place";
    const ItemStamp folder{ItemStamp::Type::folder, {1, 2}, 0, Date::ofFileTime(100, 5)};
    EXPECT_TRUE(folder.matches(S_IFDIR, {1, 2}, 4096, 200, 0));
    EXPECT_FALSE(folder.matches(S_IFDIR, {1, 9}, 4096, 100, 5));
    EXPECT_FALSE(folder.matches(S_IFREG, {1, 2}, 0, 100, 5));
}
