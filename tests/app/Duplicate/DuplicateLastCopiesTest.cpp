#include "app/Duplicate/DuplicateLastCopies.hpp"

#include "platform/foundation/URL.hpp"
#include "tests/support/KeeperChange.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A group of copies on disk in a temporary root; `ticks` holds one mark per copy, and the copies
// at the positions in `gone` are removed again, as by a clean elsewhere.
Category groupOf(const TempRoot& root, const std::string& name, const std::vector<std::int64_t>& ticks,
                 const std::vector<std::size_t>& gone = {}) {
    Category c;
    c.title = name;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const auto path = root.writeFile("/Users/u/Documents/" + name + "/copy" + std::to_string(i), "same");
        if (std::find(gone.begin(), gone.end(), i) != gone.end()) std::filesystem::remove(path);
        auto row = std::make_shared<FolderInfo>(static_cast<std::int64_t>(i), "copy" + std::to_string(i));
        row->url = URL::fileURLWithPath(path.string(), false);
        row->checked = ticks[i];
        c.files.push_back(row);
    }
    return c;
}

} // namespace

TEST(DuplicateLastCopiesTest, AGroupIsLostWhenNoCopyIsLeftUnticked) {
    TempRoot root;
    struct Case {
        const char* name;
        std::vector<std::int64_t> ticks;
        bool losing;
    };
    const Case cases[] = {
        {"all ticked", {1, 1, 1}, true},
        {"one left", {1, 0, 1}, false},
        {"first left", {0, 1}, false},
        {"none ticked", {0, 0}, false},
    };
    std::vector<Category> groups;
    for (const Case& c : cases)
        groups.push_back(groupOf(root, c.name, c.ticks));
    const std::vector<std::size_t> losing = DuplicateLastCopies::groupsLosingEveryCopy(groups);
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].losing) want.push_back(i);
    EXPECT_EQ(losing, want);

    // Keeping one unticks each lost group's first copy alone, and its mark turns mixed.
    groups[0].state = 1;
    DuplicateLastCopies::keepFirstCopy(groups, losing);
    EXPECT_EQ(groups[0].files[0]->checked, 0);
    EXPECT_EQ(groups[0].files[1]->checked, 1);
    EXPECT_EQ(groups[0].files[2]->checked, 1);
    EXPECT_EQ(groups[0].state, -1);
    EXPECT_EQ(groups[1].files[0]->checked, 1) << "a group that keeps a copy is left alone";
    EXPECT_TRUE(DuplicateLastCopies::groupsLosingEveryCopy(groups).empty());
}

TEST(DuplicateLastCopiesTest, ACopyGoneFromTheDiskNoLongerCountsAsKept) {
    TempRoot root;
    struct Case {
        const char* name;
        std::vector<std::int64_t> ticks;
        std::vector<std::size_t> gone;
        bool losing;
        // The copy the default keeps, when losing.
        std::size_t kept;
    };
    const Case cases[] = {
        {"the unticked copy gone", {0, 1}, {0}, true, 1},
        {"one of two unticked gone", {0, 0, 1}, {0}, false, 0},
        {"the ticked copies gone too", {0, 1, 1}, {0, 1, 2}, false, 0},
        {"first gone, the rest ticked", {1, 1, 1}, {0}, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<Category> groups{groupOf(root, c.name, c.ticks, c.gone)};
        const std::vector<std::size_t> losing = DuplicateLastCopies::groupsLosingEveryCopy(groups);
        EXPECT_EQ(losing.size(), c.losing ? 1u : 0u) << c.name;
        if (!c.losing) continue;
        DuplicateLastCopies::keepFirstCopy(groups, losing);
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_EQ(groups[0].files[i]->checked, i == c.kept ? 0 : c.ticks[i]) << c.name << " copy " << i;
        EXPECT_TRUE(DuplicateLastCopies::groupsLosingEveryCopy(groups).empty()) << c.name;
    }
}

// Similar photos: one photo may stand in two groups. Kept for the first group, it is unticked in
// the second too, which then keeps it and needs nothing more of its own.
TEST(DuplicateLastCopiesTest, AFileKeptForOneGroupIsUntickedWhereverItIsListed) {
    TempRoot root;
    std::vector<Category> groups = {groupOf(root, "a", {1, 1}), groupOf(root, "b", {1, 1})};
    auto shared = std::make_shared<FolderInfo>(2, "copy0");
    shared->url = groups[0].files[0]->url;
    shared->checked = 1;
    groups[1].files.push_back(shared);
    for (Category& g : groups)
        g.state = 1;
    const std::vector<std::size_t> losing = DuplicateLastCopies::groupsLosingEveryCopy(groups);
    ASSERT_EQ(losing, (std::vector<std::size_t>{0, 1}));
    DuplicateLastCopies::keepFirstCopy(groups, losing);
    EXPECT_EQ(groups[0].files[0]->checked, 0);
    EXPECT_EQ(shared->checked, 0);
    EXPECT_EQ(groups[1].files[0]->checked, 1) << "the second group keeps the shared file instead";
    EXPECT_EQ(groups[1].files[1]->checked, 1);
    EXPECT_EQ(groups[0].state, -1);
    EXPECT_EQ(groups[1].state, -1);
    EXPECT_TRUE(DuplicateLastCopies::groupsLosingEveryCopy(groups).empty());
}

// A copy keeps the file only while it is still the regular file the scan listed: one replaced by
// a link to a ticked copy, or edited since, keeps nothing; the default then keeps the first copy
// that still is, and a clean that is to take the groups whole ticks every copy of them.
TEST(DuplicateLastCopiesTest, ACopyThatIsNoLongerTheFileListedKeepsNothing) {
    TempRoot root;
    std::vector<Category> groups{groupOf(root, "linked", {0, 1}), groupOf(root, "edited", {0, 1}),
                                 groupOf(root, "intact", {0, 1})};
    for (Category& g : groups)
        for (const auto& row : g.files) {
            const auto values = row->url.resourceValues(FolderInfo::listingKeys());
            ASSERT_TRUE(values);
            row->takeIdentity(*values);
            row->size = values->fileSize.value_or(0);
            row->date = values->contentModificationDate.value_or(Date());
        }
    const auto kept = [&](std::size_t g) { return groups[g].files[0]->url.path(); };
    const std::string link = kept(0) + ".link";
    std::filesystem::create_symlink(groups[0].files[1]->url.path(), link);
    std::filesystem::rename(link, kept(0));
    std::ofstream(kept(1), std::ios::in | std::ios::out | std::ios::binary) << "SAME";
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, kept(1).c_str(), times, 0);

    const std::vector<std::size_t> losing = DuplicateLastCopies::groupsLosingEveryCopy(groups);
    EXPECT_EQ(losing, (std::vector<std::size_t>{0, 1}));
    DuplicateLastCopies::keepFirstCopy(groups, losing);
    EXPECT_EQ(groups[0].files[1]->checked, 0) << "the ticked copy is the first still listed";
    DuplicateLastCopies::tickEveryCopy(groups, {0});
    EXPECT_EQ(groups[0].files[0]->checked, 1);
    EXPECT_EQ(groups[0].files[1]->checked, 1);
    EXPECT_EQ(groups[0].state, 1);
    EXPECT_EQ(groups[2].files[0]->checked, 0);
}

// Look-alike photos are kept by the photo listed with the contents the scan saw: a keeper whose
// mode changed since still keeps its group, where a copy of a duplicate does not. One edited in
// place, made again under its name or replaced by a link keeps neither.
TEST(DuplicateLastCopiesTest, ALookalikeIsKeptByThePhotoListedWithItsContentsWhateverItsMode) {
    using After = KeeperChange;
    struct Case {
        const char* name;
        After after;
        bool losingCopies, losingLookalikes;
    };
    const Case cases[] = {
        {"mode", After::modeChanged, true, false},
        {"edited", After::editedInPlace, true, true},
        {"made-again", After::madeAgain, true, true},
        {"linked", After::linked, true, true},
    };
    TempRoot root;
    for (const Case& c : cases) {
        std::vector<Category> groups{groupOf(root, c.name, {0, 1})};
        for (const auto& row : groups[0].files) {
            const auto values = row->url.resourceValues(FolderInfo::listingKeys());
            ASSERT_TRUE(values);
            row->takeIdentity(*values);
            row->size = values->fileSize.value_or(0);
            row->date = values->contentModificationDate.value_or(Date());
        }
        const std::string kept = groups[0].files[0]->url.path();
        changeKeeper(kept, c.after, groups[0].files[1]->url.path());
        EXPECT_EQ(DuplicateLastCopies::groupsLosingEveryCopy(groups).size(), c.losingCopies ? 1u : 0u)
            << c.name;
        EXPECT_EQ(DuplicateLastCopies::groupsLosingEveryCopy(groups, CleanPlan::Groups::lookalikes).size(),
                  c.losingLookalikes ? 1u : 0u)
            << c.name;
    }
}
