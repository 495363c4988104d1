// In-process deletion and the multi-target listing of FolderInfo.
#include "app/FolderInfo.hpp"

#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FolderServiceTest, DeleteFileRemovesFoldersWholeAndOddNames) {
    TempRoot root;
    root.writeFile("/d/folder/sub/x", 3);
    root.writeFile("/d/folder/.h", 1);
    std::string odd = (root / "d/raw\xff name%").string();
    std::ofstream(odd) << "x";
    fs::create_directory_symlink(root / "d/folder/sub", root / "d/link");

    // The link goes first, while its target still exists, so the next check can show that only the
    // link was removed and x was not reached through it.
    EXPECT_TRUE(FolderInfo::deleteFile(URL::fileURLWithPath((root / "d/link").string(), false)));
    EXPECT_TRUE(fs::exists(root / "d/folder/sub/x"));
    EXPECT_TRUE(FolderInfo::deleteFile(URL::fileURLWithPath((root / "d/folder").string(), true)));
    EXPECT_FALSE(fs::exists(root / "d/folder"));
    // The URL string decodes to the very bytes of the name, so the item is found and removed.
    auto parsed = URL::string(URL::fileURLWithPath(odd, false).absoluteString());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(FolderInfo::deleteFile(*parsed));
    // symlink_status looks at the item itself and reports a missing one without throwing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(odd)));
    // A missing item and an address that is no file URL both give false, so false alone does not
    // tell why nothing was deleted.
    EXPECT_FALSE(FolderInfo::deleteFile(URL::fileURLWithPath((root / "d/missing").string(), false)));
    EXPECT_FALSE(FolderInfo::deleteFile(*URL::string("~/.nonepath")));
}

// Items in a folder the user may not write are not deletable and stay; a removal that fails
// half way gives false without a word.
TEST(FolderServiceTest, DeleteFileFailsQuietlyWithoutRights) {
    // Removing an entry needs write permission on the folder that holds it, whatever the mode of
    // the entry. ro is 0555, so item stays; locked is 0555, so inner stays, and with it the
    // folders locked and keep around it.
    TempRoot root;
    root.writeFile("/ro/item", 1);
    root.writeFile("/mine/keep/locked/inner", 1);
    unprivileged::share(root.path(), root / "mine", true);
    ::chmod((root / "ro").c_str(), 0555);
    ::chmod((root / "mine/keep/locked").c_str(), 0555);
    std::string failure = unprivileged::run([&]() -> std::string {
        std::string out;
        testing::internal::CaptureStdout();
        if (FolderInfo::deleteFile(URL::fileURLWithPath((root / "ro/item").string(), false)))
            out += "ro/item; ";
        if (FolderInfo::deleteFile(URL::fileURLWithPath((root / "mine/keep").string(), true)))
            out += "keep; ";
        if (!testing::internal::GetCapturedStdout().empty()) out += "something was written; ";
        return out;
    });
    EXPECT_EQ(failure, "");
    // Checked on disk as well: false from deleteFile has to go together with the items still being
    // there.
    EXPECT_TRUE(fs::exists(root / "ro/item"));
    EXPECT_TRUE(fs::exists(root / "mine/keep/locked/inner"));
}

namespace {

// l/dir/{x (2), y (3)}  l/file (7)  l/other/z (1)
struct ListTree {
    TempRoot root;
    ListTree() {
        root.writeFile("/l/dir/x", 2);
        root.writeFile("/l/dir/y", 3);
        root.writeFile("/l/file", 7);
        root.writeFile("/l/other/z", 1);
    }
    FolderUrl target(const std::string& rel, const std::string& type, std::int64_t checked = 1) const {
        // rel is joined as relative text; a leading slash would matter only if it opened the whole
        // right-hand side.
        fs::path p = root / ("l/" + rel);
        // A missing path is no directory and does not throw here, so the "missing" target is built
        // with a file's address.
        return FolderUrl(fileURL(p, fs::is_directory(p)), type, checked);
    }
};

} // namespace

TEST(FolderServiceTest, ListOfTargetsByType) {
    ListTree t;
    ScanRecorder rec;
    // "Children" adds a folder's entries straight to the list, "Folder" adds the folder with its
    // entries inside, and "File" adds the item alone, with size 0 for a folder. The type is
    // case-sensitive: "folder" adds no node and no size, just like the missing target.
    auto [list, total] = FolderInfo::folderInfoList({t.target("dir", "Children"), t.target("other", "Folder"),
                                                     t.target("dir", "File"), t.target("file", "Children"),
                                                     t.target("dir", "folder"), t.target("missing", "Folder"),
                                                     t.target("file", "File", -1)},
                                                    rec.progress(), rec.percent());
    EXPECT_TRUE(rec.events->empty());
    EXPECT_EQ(names(list), (std::vector<std::string>{"x", "y", "other", "dir", "file"}));
    // Positions run on through the whole list and do not start again with each target.
    EXPECT_EQ(positions(list), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sizes(list), (std::vector<std::int64_t>{2, 3, 1, 0, 7}));
    EXPECT_EQ(list[2]->children.size(), 1u);
    EXPECT_TRUE(list[3]->children.empty());
    EXPECT_EQ(list[4]->checked, -1);
    // dir's contents 5, other 1, dir as a file 0, the plain file listed as "Children" 7, file 7.
    EXPECT_EQ(total, 5 + 1 + 0 + 7 + 7);

    std::vector<std::string> order;
    for (const auto& e : rec.drained()) {
        if (e.path == "%") {
            // Seven targets make steps of 1/7, and a target that yields nothing still takes its
            // step, so the steps add up to the whole. That is why two "%" stand without a report
            // in the expected order.
            EXPECT_FLOAT_EQ(e.step, 1.0f / 7);
            order.push_back("%");
        } else {
            order.push_back(fs::path(e.path).filename().string() + "=" + std::to_string(e.size));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"dir=5", "%", "other=1", "%", "dir=0", "%", "file=7", "%", "%",
                                               "%", "file=7", "%"}));
}

TEST(FolderServiceTest, ListOfNoTargets) {
    ScanRecorder rec;
    // Without targets no step is reported either, so the share of one target is not needed for a
    // count of 0.
    auto [list, total] = FolderInfo::folderInfoList({}, rec.progress(), rec.percent());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(rec.drained().empty());
}
