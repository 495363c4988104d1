/*
 * Walks small trees in a temporary root and checks which entries FolderUtil lists, in which order,
 * with which sizes and with which total. A listed folder's size is that of everything below it,
 * and the total is the sum of the listed sizes, so it depends on how deep the walk goes and what a
 * filter lets through. The tests steer the walk with options, a filter and an error handler, and
 * compare names and sizes position by position, so the order of entries matters too.
 */
#include "app/FolderUtil.hpp"

#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using O = DirectoryEnumerationOptions;

namespace {

// u/a (10)  u/s/b (5)  u/s/t/c (2)  u/.h (1)
struct UtilTree {
    // Must stay declared before u, whose initialiser makes its folder through root.
    TempRoot root;
    fs::path u = root.makeFolder("/u");
    UtilTree() {
        root.writeFile("/u/a", 10);
        root.writeFile("/u/s/b", 5);
        root.writeFile("/u/s/t/c", 2);
        root.writeFile("/u/.h", 1);
    }
    // An empty rel gives the top of the tree. Pass dir as false for a file, because the flag goes
    // into the URL and not into a check on disk.
    FolderUrl target(const std::string& rel = "", bool dir = true) const {
        return FolderUrl(fileURL(rel.empty() ? u : u / rel, dir), "Folder", 1);
    }
};

} // namespace

TEST(FolderUtilTest, ShallowListingMatchesTheFolderListing) {
    UtilTree t;
    auto [list, total] = FolderUtil::childrenAndTotalSizeInDirectory(t.target(), FolderInfo::keysToRead(),
                                                                     O::skipsSubdirectoryDescendants);
    ChildrenInfo same = FolderInfo::childrenOfDirectory(t.target(), {});
    MainQueue::drain();
    EXPECT_EQ(names(list), names(same.children));
    EXPECT_EQ(sizes(list), sizes(same.children));
    EXPECT_EQ(total, same.totalSize);
    // a 10, s 5 + 2 = 7 and .h 1 make 18: nothing here skips hidden files, and s counts in full
    // though it is not entered.
    EXPECT_EQ(total, 18);
}

// With a deep walk the bytes below a listed folder count in its total and again in its contents.
TEST(FolderUtilTest, DeepWalkCountsContentsTwice) {
    UtilTree t;
    auto [list, total] =
        FolderUtil::childrenAndTotalSizeInDirectory(t.target(), std::nullopt, O::skipsHiddenFiles);
    // A folder comes just before its contents: s, then b and t from inside it, then c from inside
    // t.
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "s", "b", "t", "c"}));
    EXPECT_EQ(sizes(list), (std::vector<std::int64_t>{10, 7, 5, 2, 2}));
    // 10 + 7 + 5 + 2 + 2 = 26, although the visible files hold only 17 bytes.
    EXPECT_EQ(total, 26);
}

TEST(FolderUtilTest, FilterPassingOverAFolderStillWalksIntoIt) {
    UtilTree t;
    std::vector<std::string> asked;
    auto [list, total] = FolderUtil::childrenAndTotalSizeInDirectory(
        t.target(), std::nullopt, O::skipsHiddenFiles, {}, [&](const URL& u, DirectoryEnumerator& e) {
            asked.push_back(u.lastPathComponent());
            if (u.lastPathComponent() == "t") e.skipDescendants();
            return !u.hasDirectoryPath();
        });
    // The walk asks about b and t although s was refused, so a refusal drops only the row. It is
    // skipDescendants on t that keeps c from being asked about.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "s", "b", "t"}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b"}));
    // 10 + 5: a refused folder adds no size of its own, only what is listed below it.
    EXPECT_EQ(total, 15);
}

TEST(FolderUtilTest, ErrorHandlerHearsOfUnreadableFolders) {
    TempRoot root;
    root.writeFile("/e/f", 1);
    root.writeFile("/e/x/y", 1);
    // Never created, so opening the top folder itself fails; /e only makes the root non-empty.
    URL missing = URL::fileURLWithPath((root / "gone").string(), true);
    std::vector<std::string> reported;
    auto [list, total] =
        FolderUtil::childrenAndTotalSizeInDirectory(FolderUrl(missing.absoluteString()), std::nullopt,
                                                    O::none, [&](const URL& u, const std::error_code&) {
                                                        reported.push_back(u.path());
                                                        return true;
                                                    });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(total, 0);
    // One report, for the folder that could not be opened, while the call still returns an empty
    // list and a total of 0.
    EXPECT_EQ(reported, std::vector<std::string>{missing.path()});
}

namespace {

// var/folders/ab/cd/ef/gh/i (1)  var/folders/top (2), below a folder above "var".
struct VarTree {
    TempRoot root;
    VarTree() {
        root.writeFile("/r/var/folders/ab/cd/ef/gh/i", 1);
        root.writeFile("/r/var/folders/top", 2);
    }
};

} // namespace

TEST(FolderUtilTest, VarFoldersAreNotEnteredNearTheTop) {
    VarTree t;
    // Listed from the folder itself: every entry directly in it, none entered.
    auto [direct, directTotal] = FolderUtil::childrenAndTotalSizeInDirectory(
        FolderUrl(fileURL(t.root / "r/var/folders", true)), std::nullopt, O::none);
    EXPECT_EQ(names(direct), (std::vector<std::string>{"ab", "top"}));
    EXPECT_EQ(sizes(direct), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(directTotal, 3);

    // From above: "var" (depth 1) is entered, "folders" (depth 2) is listed but not entered.
    std::vector<std::string> asked;
    auto [above, aboveTotal] =
        FolderUtil::childrenAndTotalSizeInDirectory(FolderUrl(fileURL(t.root / "r", true)), std::nullopt,
                                                    O::none, {}, [&](const URL& u, DirectoryEnumerator&) {
                                                        asked.push_back(u.lastPathComponent());
                                                        return true;
                                                    });
    EXPECT_EQ(asked, (std::vector<std::string>{"var", "folders"}));
    EXPECT_EQ(names(above), (std::vector<std::string>{"var", "folders"}));
    // var and folders each hold the same 1 + 2 bytes, so the total is 3 + 3 = 6.
    EXPECT_EQ(aboveTotal, 6);

    // Four levels below the folder the rule no longer acts.
    auto [deep, deepTotal] = FolderUtil::childrenAndTotalSizeInDirectory(
        FolderUrl(fileURL(t.root / "r/var/folders/ab", true)), std::nullopt, O::none);
    EXPECT_EQ(names(deep), (std::vector<std::string>{"cd"}));
    (void)deepTotal;
}

TEST(FolderUtilTest, FolderNode) {
    MainQueue::drain(); // what tests before this one left posted
    UtilTree t;
    auto node = FolderUtil::folderInfo(t.target(), true, std::nullopt, O::skipsSubdirectoryDescendants);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->size, 18);
    // a, s and the hidden .h; what s contains is not among them.
    EXPECT_EQ(node->children.size(), 3u);
    EXPECT_EQ(node->checked, 1);
    EXPECT_EQ(node->icon, ImageHandle::iconForFile(t.u.string()));
    // With false as the second argument the children are not read, so the node has neither rows
    // nor size.
    auto bare = FolderUtil::folderInfo(t.target(), false, std::nullopt, O::none);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->size, 0);
    EXPECT_TRUE(bare->children.empty());
    // A file asked for with children still gives a node, whose size is the file's own.
    auto file = FolderUtil::folderInfo(t.target("a", false), true, std::nullopt, O::none);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 10);
    EXPECT_FALSE(FolderUtil::folderInfo(t.target("missing"), true, std::nullopt, O::none));
    // Counts the hidden file and every level once: 10 + 5 + 2 + 1 = 18. Given a file, as in the
    // next check, it answers 0.
    EXPECT_EQ(FolderUtil::folderSize(URL::fileURLWithPath(t.u.string(), true)), 18);
    EXPECT_EQ(FolderUtil::folderSize(URL::fileURLWithPath((t.u / "a").string(), false)), 0);
    EXPECT_EQ(MainQueue::drain(), 0) << "nothing is posted";
}
