#include "platform/foundation/ItemStamp.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The text crosses to Warden: it reads back as exactly the stamp, dates to the last bit. The
// form without a birth and a status-change date is no longer one.
TEST(ItemStampTest, TheTextReadsBackExactly) {
    const ItemStamp stamps[] = {
        {ItemStamp::Type::regular,
         {2049, 1234567, 1'700'000'000'123'456'789},
         6'000'000,
         Date::ofFileTime(1'700'000'000, 123'456'789),
         Date::ofFileTime(1'700'000'001, 987'654'321),
         2},
        {ItemStamp::Type::folder, {~0ull, ~0ull, ~0ull}, 0, Date::ofFileTime(0, 1), Date(), UINT32_MAX},
        {ItemStamp::Type::other,
         {1, 2, FileResourceIdentifier::birthGeneration | 7},
         42,
         Date::distantPast(),
         Date::distantFuture(),
         0},
    };
    for (const auto& stamp : stamps) {
        const auto back = ItemStamp::fromText(stamp.text());
        ASSERT_TRUE(back) << stamp.text();
        EXPECT_EQ(*back, stamp) << stamp.text();
    }
    EXPECT_EQ(ItemStamp{}.text(), "");
    for (const char* bad :
         {"", "f", "x:1:2:3:4:5:6:7", "f:1:2:3:4", "f:1:2:3:4:5:6", "f:1:2:3:4:5:6:7:8", "f:-1:2:3:4:5:6:7",
          "f:1:2:3:4:5:6:7x", "-:1:2:3:4:5:6:7", "f::2:3:4:5:6:7", "f:1:2:3:4:5:6:-1"})
        EXPECT_FALSE(ItemStamp::fromText(bad)) << bad;
}

// A file system hands a freed inode number out again at once: an item made since under the name
// may have the listed device and inode, but never the listed birth, and a file edited in place
// with its size and date put back has a new status-change date. Removing one of a file's names
// changes that date as well: it is excused only as far as the act that checks removed the file's
// other listed names itself. Where no birth was read, a folder's status-change date tells a
// folder made again under the number, or one whose entries changed, from the one listed.
TEST(ItemStampTest, AnItemIsJudgedByItsBirthAndAFileAlsoByItsStatusChange) {
    const Date mtime = Date::ofFileTime(100, 5), ctime = Date::ofFileTime(200, 7);
    const ItemStamp file{ItemStamp::Type::regular, {1, 2, 300}, 10, mtime, ctime};
    const ItemStamp folder{ItemStamp::Type::folder, {1, 2, 300}, 0, mtime, ctime};
    const ItemStamp unborn{ItemStamp::Type::regular, {1, 2, 0}, 10, mtime, ctime};
    const ItemStamp unbornFolder{ItemStamp::Type::folder, {1, 2, 0}, 0, mtime, ctime};
    const ItemStamp twoNames{ItemStamp::Type::regular, {1, 2, 300}, 10, mtime, ctime, 2};
    const ItemStamp threeNames{ItemStamp::Type::regular, {1, 2, 300}, 10, mtime, ctime, 3};
    const ItemStamp claimsMany{ItemStamp::Type::regular, {1, 2, 300}, 10, mtime, ctime, 99};
    using T = ItemStamp::Type;
    struct Case {
        const char* what;
        const ItemStamp& listed;
        ItemStamp now;
        bool same;
        // The file's other listed names the checking act removed itself.
        std::uint32_t removed = 0;
    };
    const Case cases[] = {
        {"the same file", file, {T::regular, {1, 2, 300}, 10, mtime, ctime}, true},
        {"a new file under the number", file, {T::regular, {1, 2, 301}, 10, mtime, ctime}, false},
        {"edited, size and date put back", file, {T::regular, {1, 2, 300}, 10, mtime, Date(201)}, false},
        {"a later date", file, {T::regular, {1, 2, 300}, 10, Date::ofFileTime(100, 6), ctime}, false},
        {"another size", file, {T::regular, {1, 2, 300}, 11, mtime, ctime}, false},
        {"another file", file, {T::regular, {1, 3, 300}, 10, mtime, ctime}, false},
        {"another volume", file, {T::regular, {9, 2, 300}, 10, mtime, ctime}, false},
        {"a link in its place", file, {T::other, {1, 2, 300}, 10, mtime, ctime}, false},
        {"a folder in its place", file, {T::folder, {1, 2, 300}, 10, mtime, ctime}, false},
        {"a file system that keeps no birth", unborn, {T::regular, {1, 2, 0}, 10, mtime, ctime}, true},
        {"no birth listed, one read now", unborn, {T::regular, {1, 2, 5}, 10, mtime, ctime}, true},
        {"one of its two names removed by the check's own act",
         twoNames,
         {T::regular, {1, 2, 300}, 10, mtime, Date(201), 1},
         true,
         1},
        {"one of its two names removed by someone else",
         twoNames,
         {T::regular, {1, 2, 300}, 10, mtime, Date(201), 1},
         false},
        {"two of three names removed, only one by the check's own act",
         threeNames,
         {T::regular, {1, 2, 300}, 10, mtime, Date(201), 1},
         false,
         1},
        {"a stamp claiming more names than the file had",
         claimsMany,
         {T::regular, {1, 2, 300}, 10, mtime, Date(201), 1},
         false,
         1},
        {"a name added since", twoNames, {T::regular, {1, 2, 300}, 10, mtime, Date(201), 3}, false},
        {"a name added since and one removed by the check's own act",
         twoNames,
         {T::regular, {1, 2, 300}, 10, mtime, Date(201), 2},
         false,
         1},
        {"edited, one name removed, size put back",
         twoNames,
         {T::regular, {1, 2, 300}, 11, mtime, Date(201), 1},
         false,
         1},
        {"a folder, whatever changed inside", folder, {T::folder, {1, 2, 300}, 4096, Date(1), Date(2)}, true},
        {"a new folder under the number", folder, {T::folder, {1, 2, 301}, 0, mtime, ctime}, false},
        {"a file in the folder's place", folder, {T::regular, {1, 2, 300}, 0, mtime, ctime}, false},
        {"another folder", folder, {T::folder, {1, 9, 300}, 0, mtime, ctime}, false},
        {"a folder without a birth, unchanged",
         unbornFolder,
         {T::folder, {1, 2, 0}, 4096, Date(1), ctime},
         true},
        {"a folder without a birth, its entries changed or made again",
         unbornFolder,
         {T::folder, {1, 2, 0}, 0, mtime, Date(201)},
         false},
        {"a folder without a birth listed, one read now, changed",
         unbornFolder,
         {T::folder, {1, 2, 7}, 0, mtime, Date(201)},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.listed.matches(c.now, c.removed), c.same) << c.what;
}

// A listing that did not read what tells a file from one put in its place later gives no stamp.
TEST(ItemStampTest, ValuesWithoutTheStatusChangeOfAFileGiveNoStamp) {
    URLResourceValues v;
    v.isDirectory = false;
    v.isRegularFile = true;
    v.fileResourceIdentifier = FileResourceIdentifier{1, 2, 3};
    v.fileSize = 10;
    v.contentModificationDate = Date(5);
    EXPECT_EQ(ItemStamp::ofValues(v).type, ItemStamp::Type::none);
    v.attributeModificationDate = Date(6);
    v.linkCount = 2;
    EXPECT_EQ(ItemStamp::ofValues(v),
              (ItemStamp{ItemStamp::Type::regular, {1, 2, 3}, 10, Date(5), Date(6), 2}));
    v.isDirectory = true;
    v.attributeModificationDate.reset();
    EXPECT_EQ(ItemStamp::ofValues(v).type, ItemStamp::Type::folder);
}
