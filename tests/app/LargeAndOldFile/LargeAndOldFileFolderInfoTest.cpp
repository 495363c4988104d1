/*
 * Sorts hand-made rows into the four categories by age and size and checks where they end up. The
 * tests build rows with row() and a table with fourEmpty(), pass both to placeRows with the two
 * date limits, and then read the files, sizes and positions from the same table. A row can belong
 * to one age category and one size category at once, in which case the second listing is a copy.
 * Only the zip folder test needs files on disk, because that row's size is measured during
 * placing.
 */
#include "app/LargeAndOldFile/LargeAndOldFileFolderInfo.hpp"

#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = LargeAndOldFileService;
// A fixed moment instead of the clock, so that the cases can sit exactly on a limit or one second
// beyond it.
constexpr double now = 1'700'000'000;
const Date yearLimit(now - S::oneYear);
const Date monthLimit(now - S::oneMonth);
constexpr std::int64_t MiB = 1024 * 1024;

// The file need not exist, since placing an ordinary row uses only the values given here. The
// record number "db" is there to tell a walked row from its copy, which has none.
std::shared_ptr<FolderInfo> row(const std::string& name, std::int64_t size, Date date, bool isFolder = false,
                                const std::string& path = "") {
    const std::string p = path.empty() ? "/Users/u/" + name : path;
    return std::make_shared<FolderInfo>(7, name, ImageHandle(), size, ColorState::black(), isFolder, date,
                                        URL::fileURLWithPath(p, isFolder), false, FolderInfo::NodeList{},
                                        false, 0, std::string("db"));
}

// The order matters: placeRows goes by position, with the two sizes at 0 and 1 and the two ages at
// 2 and 3.
std::vector<Category> fourEmpty() {
    std::vector<Category> out(4);
    const char* titles[] = {"Over 100 MB", "Over 5 MB", "Older than a year", "Older than a month"};
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)].title = titles[i];
        out[static_cast<std::size_t>(i)].state = 0;
    }
    return out;
}

// The positions of the categories that list the row's file.
std::vector<int> placesOf(const std::vector<Category>& cats, const std::string& name) {
    std::vector<int> out;
    for (std::size_t i = 0; i < cats.size(); ++i)
        for (const auto& f : cats[i].files)
            if (f->name == name) out.push_back(static_cast<int>(i));
    return out;
}

} // namespace

TEST(LargeAndOldFileFolderInfoTest, EachFileLandsInItsAgeAndSizeCategories) {
    struct Case {
        const char* name;
        std::int64_t size;
        Date date;
        std::vector<int> places;
    };
    const double day = 86400;
    // Both kinds of limit are strict, and within a kind the higher category wins. A date exactly
    // on the year limit is not past it but is past the month limit, so it gives 3. Exactly 100 MiB
    // is not over midSize but is over minSize, so it gives 1. A file of 200 MiB from two years ago
    // gives 2 and 0, not 3 or 1 as well. A missing date, held as distantPast, counts as old, and a
    // future date never does.
    const Case cases[] = {
        {"exactly-a-year", 1, yearLimit, {3}},
        {"a-second-past-a-year", 1, Date(yearLimit.timeIntervalSince1970 - 1), {2}},
        {"exactly-a-month", 1, monthLimit, {}},
        {"a-second-past-a-month", 1, Date(monthLimit.timeIntervalSince1970 - 1), {3}},
        {"exactly-100MiB-new", S::midSize, Date(now), {1}},
        {"100MiB-and-a-byte-new", S::midSize + 1, Date(now), {0}},
        {"exactly-5MiB-new", S::minSize, Date(now), {}},
        {"5MiB-and-a-byte-new", S::minSize + 1, Date(now), {1}},
        {"200MiB-yesterday", 200 * MiB, Date(now - day), {0}},
        {"200MiB-two-years", 200 * MiB, Date(now - 730 * day), {2, 0}},
        {"200MiB-two-months", 200 * MiB, Date(now - 60 * day), {3, 0}},
        {"20MiB-two-years", 20 * MiB, Date(now - 730 * day), {2, 1}},
        {"20MiB-two-months", 20 * MiB, Date(now - 60 * day), {3, 1}},
        {"small-two-years", 10, Date(now - 730 * day), {2}},
        {"no-date", 10, Date::distantPast(), {2}},
        {"future-small", 10, Date(now + 400 * day), {}},
        {"future-large", 20 * MiB, Date::distantFuture(), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cats = fourEmpty();
        LargeAndOldFileFolderInfo::placeRows(cats, {row(c.name, c.size, c.date)}, yearLimit, monthLimit);
        std::vector<int> got = placesOf(cats, c.name);
        std::sort(got.begin(), got.end());
        std::vector<int> want = c.places;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // The row is alone in a new table, so the category's size must equal the row's.
        for (int p : c.places)
            EXPECT_EQ(cats[static_cast<std::size_t>(p)].size, c.size);
    }
}

TEST(LargeAndOldFileFolderInfoTest, AFileOfBothKindsIsTwoRowsWithOneURL) {
    auto cats = fourEmpty();
    cats[0].size = 5; // incoming sizes are added to
    auto small = row("small-old", 10, Date(now - 400 * 86400.0));
    auto both = row("big-old", 200 * MiB, Date(now - 400 * 86400.0));
    auto big = row("big-new", 150 * MiB, Date(now));
    LargeAndOldFileFolderInfo::placeRows(cats, {small, both, big}, yearLimit, monthLimit);

    // Walk order within a category, findex its own position.
    ASSERT_EQ(cats[2].files.size(), 2u);
    EXPECT_EQ(cats[2].files[0], small);
    EXPECT_EQ(cats[2].files[1], both);
    EXPECT_EQ(small->findex, 0);
    EXPECT_EQ(both->findex, 1);
    ASSERT_EQ(cats[0].files.size(), 2u);
    // The walked row itself goes to its age category, and the size category gets the copy. A row
    // without an age category, such as big, goes to the size category itself.
    const auto copy = cats[0].files[0];
    EXPECT_EQ(cats[0].files[1], big);
    EXPECT_EQ(copy->findex, 0);
    EXPECT_EQ(big->findex, 1);
    EXPECT_EQ(cats[0].size, 5 + 200 * MiB + 150 * MiB);
    EXPECT_EQ(cats[2].size, 10 + 200 * MiB);

    // The copy is its own object with the walk row's values, but no record number.
    ASSERT_NE(copy, both);
    EXPECT_EQ(copy->url, both->url);
    EXPECT_EQ(copy->name, both->name);
    EXPECT_EQ(copy->size, both->size);
    EXPECT_EQ(copy->date, both->date);
    EXPECT_EQ(copy->dbNumber, "");
    EXPECT_EQ(both->dbNumber, "db");
    // Ticks belong to the single object, so one listing can be ticked without the other.
    copy->checked = 1;
    EXPECT_EQ(both->checked, 0);
}

TEST(LargeAndOldFileFolderInfoTest, AZipFolderRowShowsWhatItHolds) {
    TempRoot root;
    const fs::path folder = root.makeFolder("/Users/u/Downloads/Unpacked.zip");
    root.writeFile("/Users/u/Downloads/Unpacked.zip/a/video.mp4", 4096);
    root.writeFile("/Users/u/Downloads/Unpacked.zip/.hidden", 100);
    // Lengthened without writing the data, so the 6 MiB take hardly any space on disk.
    fs::resize_file(folder / "a" / "video.mp4", static_cast<std::uintmax_t>(6 * MiB));
    auto cats = fourEmpty();
    auto zip = row("Unpacked.zip", 0, Date(now - 45 * 86400.0), true, folder.string());
    LargeAndOldFileFolderInfo::placeRows(cats, {zip}, yearLimit, monthLimit);
    // The row came in with size 0. What the folder holds, hidden files included, has to be added
    // up before the size category is chosen. Otherwise the row would be listed by its 45 days
    // alone and be missing from category 1.
    EXPECT_EQ(zip->size, 6 * MiB + 100);
    EXPECT_EQ(placesOf(cats, "Unpacked.zip"), (std::vector<int>{1, 3}));
    EXPECT_EQ(cats[1].size, 6 * MiB + 100);
}

TEST(LargeAndOldFileFolderInfoTest, EverythingButTheFirstFourCategoriesFilesAndSizesComesBackUnchanged) {
    auto cats = fourEmpty();
    Category extra;
    extra.title = "Fifth";
    extra.size = 42;
    extra.files.push_back(row("kept", 1, Date(now)));
    cats.push_back(extra);
    cats[3].description = "desc";
    cats[3].state = -1;
    // Forty days and 10 bytes put the row in category 3, so that category's description and state
    // are checked while its files do change.
    LargeAndOldFileFolderInfo::placeRows(cats, {row("old", 10, Date(now - 40 * 86400.0))}, yearLimit,
                                         monthLimit);
    EXPECT_EQ(cats[3].description, "desc");
    EXPECT_EQ(cats[3].state, -1);
    EXPECT_EQ(cats[3].title, "Older than a month");
    ASSERT_EQ(cats[4].files.size(), 1u);
    EXPECT_EQ(cats[4].size, 42);

    // With nothing walked the categories come back as they went in.
    auto empty = fourEmpty();
    LargeAndOldFileFolderInfo::placeRows(empty, {}, yearLimit, monthLimit);
    for (const Category& c : empty) {
        EXPECT_TRUE(c.files.empty());
        EXPECT_EQ(c.size, 0);
    }
}
