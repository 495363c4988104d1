#include "platform/foundation/ShredStamp.hpp"

#include <gtest/gtest.h>

namespace {
ItemStamp stampOf(ItemStamp::Type type, std::uint64_t inode) {
    return {type,
            {2049, inode, 1'700'000'000'123'456'789},
            40,
            Date::ofFileTime(1'700'000'000, 5),
            Date::ofFileTime(1'700'000'001, 7),
            1};
}
} // namespace

// Warden reads what the user's side sends: a file picked by itself or one listed below a picked
// folder reads back exactly, and a text that is neither (a folder sent as the file, a file as the
// folder, no depth, anything after the folder's stamp) is no stamp at all.
TEST(ShredStampTest, TheTextReadsBackExactlyAndNothingElseReads) {
    const ItemStamp file = stampOf(ItemStamp::Type::regular, 11),
                    folder = stampOf(ItemStamp::Type::folder, 12);
    const ShredStamp stamps[] = {{file, std::nullopt},
                                 {file, ShredStamp::Below{1, folder}},
                                 {file, ShredStamp::Below{UINT32_MAX, folder}}};
    for (const ShredStamp& stamp : stamps) {
        const std::optional<ShredStamp> back = ShredStamp::fromText(stamp.text());
        ASSERT_TRUE(back) << stamp.text();
        EXPECT_EQ(*back, stamp) << stamp.text();
    }
    const std::string f = file.text(), d = folder.text();
    const std::string notStamps[] = {"",
                                     d,
                                     f + " 1 " + f,
                                     f + " 0 " + d,
                                     f + " -1 " + d,
                                     f + " 1",
                                     f + " 1 ",
                                     f + "  " + d,
                                     f + " x " + d,
                                     f + " 1 " + d + " 1 " + d,
                                     f + " 4294967296 " + d};
    for (const std::string& text : notStamps)
        EXPECT_FALSE(ShredStamp::fromText(text)) << "'" << text << "'";
}
