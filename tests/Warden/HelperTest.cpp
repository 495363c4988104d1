#include "Warden/Helper.hpp"
#include "Warden/shredder/Shredder.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/ShredStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/support/BindMount.hpp"
#include "tests/support/BirthlessMount.hpp"
#include "tests/support/FolderChain.hpp"
#include "tests/support/LinkSwapper.hpp"
#include "tests/support/ListedStamp.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/NameSwap.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class Progress : public DeleteFilesProgressProtocol {
public:
    void installFail(const std::string&) override {}
    void processed(const std::string& url, std::int64_t size) override {
        std::lock_guard lock(m);
        items.emplace_back(url, size);
        reports.push_back("processed " + url);
    }
    void processing(const std::string& url) override {
        std::lock_guard lock(m);
        reports.push_back("processing " + url);
    }
    void finished(bool r, const std::vector<std::string>& list) override {
        std::lock_guard lock(m);
        ++finishedCount;
        result = r;
        errorFiles = list;
    }
    std::mutex m;
    std::vector<std::pair<std::string, std::int64_t>> items;
    // processed and processing, in order.
    std::vector<std::string> reports;
    std::vector<std::string> errorFiles;
    bool result = false;
    int finishedCount = 0;
};

std::string url(const fs::path& p) {
    return URL::fileURLWithPath(p.string()).absoluteString();
}
} // namespace

TEST(HelperTest, ItemsBecomePathsOnlyWhenTheyAreAbsoluteFileURLs) {
    struct Case {
        const char* item;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///Users/a/My%20File.txt", "/Users/a/My File.txt"},
        {"file:///Users/a/50%25.pdf", "/Users/a/50%.pdf"},
        {"file:///Users/a/%C3%A9t%C3%A9", "/Users/a/\xc3\xa9t\xc3\xa9"},
        {"file:///Users/a/Folder/", "/Users/a/Folder"},
        {"/Users/a/%41", std::nullopt},           // a plain path is not sent and not decoded
        {"file://relative/path", std::nullopt},   // not absolute
        {"file:///a/with%00nul", std::nullopt},   // a NUL byte
        {"file:///a/bad%zzescape", std::nullopt}, // an escape that does not decode
        {"file:///a/cut%4", std::nullopt},
        {"file:///a/q?x", std::nullopt},
        {"", std::nullopt},
        // "." and ".." would let an item name another folder than the one it shows: refused
        // wherever they stand, escaped or not. Names that only begin with dots are kept.
        {"file:///a/b/..", std::nullopt},
        {"file:///a/b/../", std::nullopt},
        {"file:///a/../b", std::nullopt},
        {"file:///..", std::nullopt},
        {"file:///a/b/.", std::nullopt},
        {"file:///./a", std::nullopt},
        {"file:///a/%2E%2E/b", std::nullopt},
        {"file:///a/b%2F..", std::nullopt},
        // An escaped separator would split a name into a folder and another item.
        {"file:///a/x%2Fy", std::nullopt},
        {"file:///a/x%2fy", std::nullopt},
        {"file:///a/x%252Fy", "/a/x%2Fy"},
        {"file:///a/.hidden", "/a/.hidden"},
        {"file:///a/..b/...", "/a/..b/..."},
        // Empty components name the same file as one slash; dropped, so the parent is the real one.
        {"file:///a//b", "/a/b"},
        {"file:////a///b//", "/a/b"},
        {"file:///", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helper::handleString(c.item), c.path) << c.item;
}

// A delete sent with stamps removes an item only while it is still what the scan listed: a file
// saved anew under the name, and a cache file that a folder of the user's replaced, are left and
// fail; an item whose stamp does not read fails too; one sent without a stamp goes as before.
TEST(HelperTest, ADeleteWithStampsLeavesWhatIsNoLongerTheItemListed) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    const auto same = root.writeFile("/Users/u/same.txt", 10);
    const auto budget = root.writeFile("/Users/u/budget.xlsx", 6000);
    const auto cache = root.writeFile("/Users/u/Library/Caches/com.acme.x", 30);
    const auto unreadable = root.writeFile("/Users/u/unreadable.txt", 10);
    const auto unstamped = root.writeFile("/Users/u/unstamped.txt", 10);
    const std::vector<std::string> items = {url(same), url(budget), url(cache), url(unreadable),
                                            url(unstamped)};
    const std::vector<std::string> stamps = {listedStamp(same).text(), listedStamp(budget).text(),
                                             listedStamp(cache).text(), "f:bad", ""};

    root.writeFile("/Users/u/budget.new", 42);
    fs::rename(root / "/Users/u/budget.new", budget);
    root.writeFile("/Users/u/Library/Caches/Letters/letter.txt", 5);
    fs::remove(cache);
    fs::rename(root / "/Users/u/Library/Caches/Letters", cache);

    auto p = std::make_shared<Progress>();
    helper->operationFiles(items, stamps, p, static_cast<std::int64_t>(Helper::operaKind::delete_));
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[0], 10}, {items[4], 10}}));
    EXPECT_FALSE(p->result);
    EXPECT_EQ(p->errorFiles, (std::vector<std::string>{items[1], items[2], items[3]}));
    EXPECT_FALSE(fs::exists(same));
    EXPECT_EQ(fs::file_size(budget), 42u);
    EXPECT_TRUE(fs::exists(cache / "letter.txt"));
    EXPECT_TRUE(fs::exists(unreadable));
    EXPECT_FALSE(fs::exists(unstamped));
}

// Removing one name of a file moves its status-change date. A request that removes both listed
// names of a file removes the second too; one whose file lost its other name to the user, who then
// edited it and put its date back, leaves it; stamps that claim more names than the file ever had
// excuse nothing.
TEST(HelperTest, OnlyTheRequestsOwnRemovalOfAFilesOtherNameExcusesItsStatusChange) {
    enum class Case { bothNamesSent, otherNameGoneThenEdited, moreNamesClaimed };
    for (const Case c : {Case::bothNamesSent, Case::otherNameGoneThenEdited, Case::moreNamesClaimed}) {
        TempRoot root;
        auto helper = std::make_shared<Helper>();
        const auto a = root.writeFile("/Users/u/Documents/report.pdf", 3000);
        const fs::path b = root.makeFolder("/Users/u/Backup") / "report.pdf";
        fs::create_hard_link(a, b);
        ItemStamp stampA = listedStamp(a), stampB = listedStamp(b);
        if (c == Case::moreNamesClaimed) stampA.links = stampB.links = 9;
        std::vector<std::string> items = {url(a), url(b)};
        std::vector<std::string> stamps = {stampA.text(), stampB.text()};
        if (c == Case::otherNameGoneThenEdited) {
            items.pop_back();
            stamps.pop_back();
            struct stat listed {};
            ASSERT_EQ(::stat(a.c_str(), &listed), 0);
            fs::remove(b);
            std::fstream(a, std::ios::in | std::ios::out | std::ios::binary) << "edited";
            const struct timespec back[2] = {{0, UTIME_OMIT}, listed.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), back, 0), 0);
        }
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, stamps, p, static_cast<std::int64_t>(Helper::operaKind::delete_));
        const int label = static_cast<int>(c);
        EXPECT_EQ(p->finishedCount, 1) << label;
        switch (c) {
        case Case::bothNamesSent:
            EXPECT_TRUE(p->result) << label;
            EXPECT_FALSE(fs::exists(a)) << label;
            EXPECT_FALSE(fs::exists(b)) << label;
            break;
        case Case::otherNameGoneThenEdited:
            EXPECT_FALSE(p->result) << label;
            EXPECT_EQ(p->errorFiles, items) << label;
            EXPECT_TRUE(fs::exists(a)) << label << ": the edited file was removed";
            break;
        case Case::moreNamesClaimed:
            EXPECT_FALSE(p->result) << label;
            EXPECT_EQ(p->errorFiles, std::vector<std::string>{items[1]}) << label;
            EXPECT_TRUE(fs::exists(b)) << label;
            break;
        }
    }
}

// Where the file system keeps no birth, a listed folder removed and made again under its name
// since the listing, holding the user's new letter, has the listed inode number: it is left.
TEST(HelperTest, WhereNoBirthIsKeptAFolderMadeAgainUnderItsNameIsLeft) {
    if (!mountnamespace::enter()) return;
    TempRoot root;
    const fs::path caches = root.makeFolder("/Users/u/Library/Caches");
    BirthlessMount mount(caches);
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();
    const fs::path folder = root.makeFolder("/Users/u/Library/Caches/com.acme.x");
    std::ofstream(folder / "cache.db") << "cached";
    const ItemStamp listed = listedStamp(folder);
    ASSERT_EQ(listed.identity.birth, 0u) << "the mount keeps a birth";
    BirthlessMount::passSecondOf(folder);
    const bool reused = remakeItem(folder, [](const fs::path& p) {
        fs::create_directory(p);
        std::ofstream(p / "letter.txt") << "dear";
    });
    auto helper = std::make_shared<Helper>();
    auto p = std::make_shared<Progress>();
    const std::vector<std::string> items = {url(folder)};
    helper->operationFiles(items, {listed.text()}, p, static_cast<std::int64_t>(Helper::operaKind::delete_));
    EXPECT_FALSE(p->result);
    EXPECT_EQ(p->errorFiles, items);
    EXPECT_TRUE(fs::exists(folder / "letter.txt"))
        << (reused ? "the new folder took the listed inode number" : "");
}

// A file mounted over another name (the thesis over an empty view of it in an old folder) is
// another file seen a second time: Warden neither overwrites nor removes it, with or without a
// stamp, and the file mounted is untouched.
TEST(HelperTest, AFileThatIsAMountsRootIsNeitherShreddedNorDeleted) {
    if (!mountnamespace::enter()) return;
    const struct {
        const char* what;
        Helper::operaKind kind;
        bool stamped;
    } cases[] = {{"shred", Helper::operaKind::shredder, false},
                 {"delete", Helper::operaKind::delete_, false},
                 {"delete with a stamp", Helper::operaKind::delete_, true}};
    for (const auto& c : cases) {
        TempRoot root;
        const std::string work(5000, 'w');
        const fs::path thesis = root.writeFile("/Users/u/Documents/thesis.docx", work);
        const fs::path view = root.writeFile("/Users/u/Old/thesis-view.docx", "");
        BindMount mount(thesis, view);
        if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();
        const std::vector<std::string> items = {url(view)};
        const std::vector<std::string> stamps =
            c.stamped ? std::vector<std::string>{listedStamp(view).text()} : std::vector<std::string>{};
        auto helper = std::make_shared<Helper>();
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, stamps, p, static_cast<std::int64_t>(c.kind));
        EXPECT_FALSE(p->result) << c.what;
        EXPECT_EQ(p->errorFiles, items) << c.what;
        std::ifstream kept(thesis);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), work) << c.what;
        EXPECT_TRUE(fs::exists(view)) << c.what;
    }
}

// Another user trades the name of the item asked for with another between Warden's look at it
// and its removal: what takes the name (a folder of root's, a link) is left, and so is the item,
// with or without its stamp; the item fails as sent.
TEST(HelperTest, WhatTakesTheNameBetweenTheLookAndTheRemovalIsLeft) {
    struct Case {
        const char* what;
        const char* name;
        bool stamped;
        const char* other;
    };
    const Case cases[] = {
        {"a listed folder traded for root's", "Cache", true, "Root"},
        {"a folder sent without a stamp traded for root's", "Cache", false, "Root"},
        {"a listed file traded for root's folder", "cache.db", true, "Root"},
        {"a file sent without a stamp traded for root's folder", "cache.db", false, "Root"},
        {"a listed folder traded for a link", "Cache", true, "link"},
    };
    for (const auto& c : cases) {
        TempRoot root;
        auto helper = std::make_shared<Helper>();
        const fs::path box = root / "/Users/Shared/Box";
        root.writeFile("/Users/Shared/Box/Cache/cached.bin", 10);
        root.writeFile("/Users/Shared/Box/cache.db", 10);
        root.writeFile("/Users/Shared/Box/Root/root.conf", 100);
        root.writeFile("/Users/Shared/Box/Root/keys/key.pem", 100);
        fs::create_directory_symlink(box / "Root", box / "link");
        const auto entries = [&] {
            std::vector<std::string> out;
            for (const auto& e : fs::recursive_directory_iterator(box))
                out.push_back(e.path().filename().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto before = entries();
        const std::vector<std::string> items = {url(box / c.name)};
        const std::vector<std::string> stamps =
            c.stamped ? std::vector<std::string>{listedStamp(box / c.name).text()}
                      : std::vector<std::string>{};
        nameswap::AfterLook swap(c.name, box / c.name, box / c.other);
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, stamps, p, static_cast<std::int64_t>(Helper::operaKind::delete_));
        ASSERT_TRUE(swap.swapped()) << c.what;
        EXPECT_EQ(entries(), before) << c.what << ": something was removed";
        EXPECT_TRUE(p->items.empty()) << c.what;
        EXPECT_FALSE(p->result) << c.what;
        EXPECT_EQ(p->errorFiles, items) << c.what;
    }
}

// A shred overwrites and removes only the file its stamp names, judged on the descriptor it
// writes: another file that took the name before the open is neither written nor removed, and one
// that takes it between the overwrite and the removal keeps its name, in a folder where others
// can trade names. Either way the item fails.
TEST(HelperTest, AShredActsOnlyOnTheFileItsStampNames) {
    struct Case {
        const char* what;
        bool tradedBeforeOpen;
        bool tradedBeforeUnlink;
        bool stamped;
        std::optional<uid_t> requester;
        bool shredded;
    };
    const Case cases[] = {
        {"the file its stamp names", false, false, true, 4001, true},
        {"another file at the name when it is opened", true, false, true, 4001, false},
        {"another file at the name when it is removed", false, true, true, 4001, false},
        {"another file at the name, root asking", true, false, true, 0, false},
        {"no stamp, a user asking", false, false, false, 4001, false},
        {"no stamp, root asking", false, false, false, 0, true},
        {"no stamp, this process's own user asking", false, false, false, ::geteuid(), true},
        {"no stamp, asking for itself", false, false, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        TempRoot root;
        auto helper = std::make_shared<Helper>();
        const std::string letter(3000, 'f'), roots(2000, 'y');
        const fs::path picked = root.writeFile("/Users/alice/W/f", letter);
        const fs::path other = root.writeFile("/Users/alice/W/Y", roots);
        ASSERT_EQ(::chmod(picked.parent_path().c_str(), 0777), 0);
        FileDescriptor pickedFile(::open(picked.c_str(), O_RDONLY | O_CLOEXEC));
        FileDescriptor otherFile(::open(other.c_str(), O_RDONLY | O_CLOEXEC));
        const std::vector<std::string> items = {url(picked)};
        const std::vector<std::string> stamps = {
            c.stamped ? ShredStamp{listedStamp(picked), std::nullopt}.text() : ""};
        if (c.tradedBeforeOpen) {
            ASSERT_TRUE(nameswap::exchange(picked, other));
        }
        std::optional<nameswap::AfterLook> swap;
        if (c.tradedBeforeUnlink) swap.emplace("f", picked, other);
        auto p = std::make_shared<Progress>();
        helper->shredFiles(items, p, stamps, c.requester);
        if (swap) {
            EXPECT_TRUE(swap->swapped()) << c.what;
        }
        struct stat st {};
        ASSERT_EQ(::fstat(otherFile.get(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << c.what << ": the other file lost its name";
        EXPECT_EQ(otherFile.read(roots.size() + 1), roots) << c.what << ": the other file was written";
        ASSERT_EQ(::fstat(pickedFile.get(), &st), 0);
        EXPECT_EQ(st.st_nlink, c.shredded ? 0u : 1u) << c.what;
        EXPECT_EQ(p->result, c.shredded) << c.what;
        EXPECT_EQ(p->errorFiles, c.shredded ? std::vector<std::string>{} : items) << c.what;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(picked.parent_path()))
            names.insert(entry.path().filename().string());
        const std::set<std::string> left =
            c.shredded ? std::set<std::string>{"Y"} : std::set<std::string>{"Y", "f"};
        EXPECT_EQ(names, left) << c.what << ": nothing of Warden's may stay in the folder";
    }
}

// For a user other than root, a file listed from a folder the user picked is shredded only where
// a removal for that user would go below the folder: through folders that no third user can
// change, the picked one included, and when it is not a third user's; whatever is left fails, as
// sent. A file picked by itself is shredded wherever it lies, once it is the file picked.
TEST(HelperTest, AFileListedFromAPickedFolderIsShreddedOnlyWhereNoThirdUserCouldHavePutIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the files other owners";
    constexpr uid_t alice = unprivileged::uid, eve = 4002;
    struct Case {
        const char* what;
        const char* file;
        uid_t owner;
        bool shredded;
    };
    const Case cases[] = {
        {"the requester's file", "P/mine.txt", alice, true},
        {"root's file in the requester's closed folder", "P/root.log", 0, true},
        {"a file in the requester's own sticky folder", "P/Own/o.txt", alice, true},
        {"a third user's file", "P/eve.txt", eve, false},
        {"a file in a folder the group may change", "P/Group/g.txt", alice, false},
        {"root's file in root's sticky folder", "P/Sticky/r.conf", 0, false},
        {"a file in a third user's folder", "P/Eve/x.txt", alice, false},
        {"a file deep below a folder the group may change", "P/Group/Deep/d.txt", alice, false},
        {"a file in a picked folder the group may change", "Q/q.txt", alice, false},
        {"a file in a picked folder that is not the one picked", "R/r.txt", alice, false},
    };
    TempRoot root;
    const fs::path home = root / "/Users/alice";
    for (const Case& c : cases)
        root.writeFile(std::string("/Users/alice/") + c.file, 100);
    root.makeFolder("/Users/alice/R2");
    const fs::path picked = root.writeFile("/Users/alice/Q/picked.txt", 100);
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(::lchown(entry.path().c_str(), alice, alice), 0);
    for (const Case& c : cases)
        ASSERT_EQ(::lchown((home / c.file).c_str(), c.owner, c.owner), 0);
    const std::pair<const char*, mode_t> modes[] = {
        {"P/Own", 01777}, {"P/Group", 0775}, {"P/Sticky", 01777}, {"Q", 0775}};
    for (const auto& [folder, mode] : modes)
        ASSERT_EQ(::chmod((home / folder).c_str(), mode), 0);
    ASSERT_EQ(::lchown((home / "P/Sticky").c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((home / "P/Eve").c_str(), eve, eve), 0);

    std::vector<std::string> items, stamps;
    for (const Case& c : cases) {
        const fs::path file = home / c.file;
        const std::string top = std::string(c.file).substr(0, 1);
        // R's files go as listed from another folder than the one now at its name.
        const fs::path folder = home / (top == "R" ? "R2" : top);
        const auto depth = static_cast<std::uint32_t>(std::count(c.file, c.file + std::strlen(c.file), '/'));
        items.push_back(url(file));
        stamps.push_back(ShredStamp{listedStamp(file), ShredStamp::Below{depth, listedStamp(folder)}}.text());
    }
    items.push_back(url(picked));
    stamps.push_back(ShredStamp{listedStamp(picked), std::nullopt}.text());

    auto helper = std::make_shared<Helper>();
    auto p = std::make_shared<Progress>();
    helper->shredFiles(items, p, stamps, alice);
    std::set<std::string> failed(p->errorFiles.begin(), p->errorFiles.end());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(!fs::exists(home / cases[i].file), cases[i].shredded) << cases[i].what;
        EXPECT_EQ(failed.count(items[i]), cases[i].shredded ? 0u : 1u) << cases[i].what;
    }
    EXPECT_FALSE(fs::exists(picked)) << "a file picked by itself in a folder the group may change";
    EXPECT_FALSE(p->result);
}

// Stamps are one per item or none: two items with one stamp would remove the second unchecked,
// one item with three would be checked against what was listed of others. Such a request is
// refused whole.
TEST(HelperTest, ARequestWhoseStampsDoNotPairWithItsItemsIsRefusedWhole) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    const auto a = root.writeFile("/Users/u/a.txt", 10), b = root.writeFile("/Users/u/b.txt", 10);
    const std::string stamp = listedStamp(a).text();
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> requests = {
        {{url(a), url(b)}, {stamp}},
        {{url(a)}, {stamp, stamp, stamp}},
    };
    for (const auto& [items, stamps] : requests) {
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, stamps, p, static_cast<std::int64_t>(Helper::operaKind::delete_));
        EXPECT_EQ(p->finishedCount, 1) << items.size() << " items";
        EXPECT_FALSE(p->result) << items.size() << " items";
        EXPECT_EQ(p->errorFiles, items) << items.size() << " items";
        EXPECT_TRUE(p->items.empty()) << items.size() << " items";
        EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << items.size() << " items";
    }
}

TEST(HelperTest, DeleteReportsEachItemAndTheFailuresAsSent) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    auto file = root.writeFile("/Users/u/a.txt", 100);
    root.writeFile("/Users/u/Folder/b/c.txt", 5);
    auto p = std::make_shared<Progress>();
    const std::vector<std::string> items = {url(file), url(root / "/Users/u/Folder"),
                                            url(root / "/Users/u/none"), url(file)};
    helper->delteFiles(items, p);
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[0], 100}, {items[1], 0}}));
    EXPECT_FALSE(p->result);
    EXPECT_EQ(p->errorFiles, (std::vector<std::string>{items[2], items[3]}))
        << "a duplicate is gone the second time";
    EXPECT_EQ(p->finishedCount, 1);

    // An empty list: finished at once with true, for every kind.
    for (std::int64_t kind : {1, 2, 4, 0, 3}) {
        auto e = std::make_shared<Progress>();
        helper->operationFiles({}, e, kind);
        EXPECT_EQ(e->finishedCount, 1);
        EXPECT_TRUE(e->result);
        EXPECT_TRUE(e->errorFiles.empty());
    }
}

TEST(HelperTest, ItemsWithDotComponentsAreRefusedByEveryOperation) {
    auto helper = std::make_shared<Helper>();
    for (std::int64_t kind : {1, 2, 4}) {
        TempRoot root;
        root.writeFile("/A/keep", 4);
        root.writeFile("/A/B/inner", 4);
        const std::string base = "file://" + URL::percentEncodePath((root / "/A").string());
        const std::vector<std::string> items = {base + "/B/..", base + "/B/.", base + "/B/../keep",
                                                base + "/B/./inner"};
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, p, kind);
        EXPECT_EQ(p->finishedCount, 1) << kind;
        EXPECT_FALSE(p->result) << kind;
        EXPECT_TRUE(p->items.empty()) << kind;
        EXPECT_EQ(p->errorFiles, items) << "failed as sent, kind " << kind;
        std::set<std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(root.path()))
            tree.insert(fs::relative(e.path(), root.path()).string() +
                        (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : ""));
        EXPECT_EQ(tree, (std::set<std::string>{"A", "A/keep:4", "A/B", "A/B/inner:4"}))
            << "nothing was deleted, shredded, moved or made, kind " << kind;
    }
}

// "x%2Fy" names an item "x/y" that cannot exist; decoded into a separator, it would be "y" in the
// folder "x", which the client never named.
TEST(HelperTest, AnEscapedSeparatorNeverSplitsANameIntoAnotherItem) {
    auto helper = std::make_shared<Helper>();
    for (std::int64_t kind : {1, 2, 4}) {
        TempRoot root;
        const fs::path y = root.writeFile("/A/x/y", 4);
        const std::string base = "file://" + URL::percentEncodePath((root / "/A").string());
        const std::vector<std::string> items = {base + "/x%2Fy", base + "/x%2fy"};
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, p, kind);
        EXPECT_FALSE(p->result) << kind;
        EXPECT_TRUE(p->items.empty()) << kind;
        EXPECT_EQ(p->errorFiles, items) << "failed as sent, kind " << kind;
        EXPECT_TRUE(fs::exists(y)) << "kind " << kind;
        EXPECT_EQ(fs::file_size(y), 4u) << "kind " << kind;
    }
}

// A file that takes long is reported as still being overwritten while it is, and then as done;
// nothing is said of it once done.
TEST(HelperTest, ALongShredSaysItIsStillUnderWayUntilTheFileIsDone) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    helper->progressInterval = std::chrono::milliseconds(0);
    helper->shredWatchdogSeconds = 30;
    const fs::path big = root.writeFile("/Users/u/big.bin", 4 * kShredBlockSize);
    const fs::path small = root.writeFile("/Users/u/small.txt", 10);
    int blocks = 0;
    helper->afterStep = [&] {
        ++blocks;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    auto p = std::make_shared<Progress>();
    testing::internal::CaptureStdout();
    helper->shredFiles({url(big), url(small)}, p);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(p->result);
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(p->reports, (std::vector<std::string>{"processing " + url(big), "processing " + url(big),
                                                    "processing " + url(big), "processing " + url(big),
                                                    "processed " + url(big), "processed " + url(small)}));
    EXPECT_FALSE(fs::exists(big));

    // By default at most one report a second.
    auto paced = std::make_shared<Helper>();
    paced->shredWatchdogSeconds = 30;
    const fs::path other = root.writeFile("/Users/u/other.bin", 3 * kShredBlockSize);
    auto q = std::make_shared<Progress>();
    testing::internal::CaptureStdout();
    paced->shredFiles({url(other)}, q);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(q->reports, std::vector<std::string>{"processed " + url(other)}) << "a fast file says nothing";
}

TEST(HelperTest, DeleteRemovesLinksAndNeverWhatTheyPointAt) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    auto kept = root.writeFile("/Elsewhere/kept.txt", 3);
    root.writeFile("/Users/u/Folder/inner.txt", 1);
    fs::create_directory_symlink(root / "/Elsewhere", root / "/Users/u/link");
    fs::create_directory_symlink(root / "/Elsewhere", root / "/Users/u/Folder/inner-link");
    auto p = std::make_shared<Progress>();
    const std::vector<std::string> items = {url(root / "/Users/u/link"), url(root / "/Users/u/Folder")};
    helper->delteFiles(items, p);
    EXPECT_TRUE(p->result);
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[0], 0}, {items[1], 0}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "/Users/u/link")));
    EXPECT_FALSE(fs::exists(root / "/Users/u/Folder"));
    EXPECT_TRUE(fs::exists(kept)) << "neither link was followed";
}

TEST(HelperTest, AnUnprivilegedWardenCannotDeleteWhatItMayNotWrite) {
    TempRoot root;
    auto file = root.writeFile("/Library/Protected/root.txt", 10);
    fs::permissions(root.path(), fs::perms::all, fs::perm_options::add);
    for (auto p = file.parent_path(); p != root.path(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        auto helper = std::make_shared<Helper>();
        auto p = std::make_shared<Progress>();
        helper->delteFiles({url(file)}, p);
        bool ok = p->items.empty() && !p->result && p->errorFiles == std::vector<std::string>{url(file)};
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(file));
}

TEST(HelperTest, MoveSwitchesItemsToTheDisplaySiblingAndBack) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    auto item = root.writeFile("/A/B/item", 7);
    auto p = std::make_shared<Progress>();
    auto [result, list] = helper->moveFiles({url(item)}, p);
    EXPECT_TRUE(result);
    EXPECT_EQ(list, std::vector<std::string>{(root / "/A/B Display/item").string()});
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{url(item), 7}}));

    std::tie(result, list) = helper->moveFiles({url(root / "/A/B Display/item")}, nullptr);
    EXPECT_TRUE(result);
    EXPECT_EQ(list, std::vector<std::string>{item.string()});

    // Back into a folder that no longer exists: the move fails and the item is listed as sent.
    auto orphan = root.writeFile("/C/D Display/x", 1);
    const std::string sent = url(orphan);
    std::tie(result, list) = helper->moveFiles({sent}, nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(list, std::vector<std::string>{sent});

    // " Display" anywhere in the parent's name counts; every occurrence is removed.
    auto tool = root.writeFile("/E/My Display Tools/t", 1);
    root.makeFolder("/E/My Tools");
    std::tie(result, list) = helper->moveFiles({url(tool)}, nullptr);
    EXPECT_TRUE(result);
    EXPECT_EQ(list, std::vector<std::string>{(root / "/E/My Tools/t").string()});

    // Root moves only into a real folder, never through a link put in its place, and never over
    // an item that is already there.
    auto lured = root.writeFile("/F/G/secret", 1);
    root.makeFolder("/elsewhere");
    fs::create_directory_symlink(root / "/elsewhere", root / "/F/G Display");
    std::tie(result, list) = helper->moveFiles({url(lured)}, nullptr);
    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::exists(lured));
    auto twin = root.writeFile("/H/I/same", 1);
    root.writeFile("/H/I Display/same", 2);
    std::tie(result, list) = helper->moveFiles({url(twin)}, nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(fs::file_size(root / "/H/I Display/same"), 2u);

    // Doubled slashes do not change which sibling the item goes to.
    auto doubled = root.writeFile("/M/N/o", 1);
    std::tie(result, list) =
        helper->moveFiles({"file://" + URL::percentEncodePath((root / "/M/N").string()) + "//o"}, nullptr);
    EXPECT_TRUE(result);
    EXPECT_EQ(list, std::vector<std::string>{(root / "/M/N Display/o").string()});
    EXPECT_FALSE(fs::exists(doubled));

    // Any kind but delete and shred moves, and the list comes back with finished.
    auto k = root.writeFile("/K/L/m", 1);
    auto e = std::make_shared<Progress>();
    helper->operationFiles({url(k)}, e, 3);
    EXPECT_TRUE(e->result);
    EXPECT_EQ(e->errorFiles, std::vector<std::string>{(root / "/K/L Display/m").string()});
}

// Switching an item off or on never takes the place of what already has its name in the other
// folder, whatever either of them is: the move fails, both stay as they were.
TEST(HelperTest, AMoveNeverReplacesAnItemOfTheSameName) {
    enum class Kind { file, emptyFolder, fullFolder, danglingLink, linkToFolder };
    struct Case {
        const char* name;
        Kind moved;
        Kind waiting;
        bool switchingOff;
    };
    const Case cases[] = {
        {"file over file", Kind::file, Kind::file, true},
        {"file over file, back on", Kind::file, Kind::file, false},
        {"bundle over empty folder", Kind::fullFolder, Kind::emptyFolder, true},
        {"bundle over empty folder, back on", Kind::fullFolder, Kind::emptyFolder, false},
        {"bundle over bundle", Kind::fullFolder, Kind::fullFolder, true},
        {"file over empty folder", Kind::file, Kind::emptyFolder, true},
        {"empty folder over file", Kind::emptyFolder, Kind::file, false},
        {"file over dangling link", Kind::file, Kind::danglingLink, true},
        {"bundle over link to a folder", Kind::fullFolder, Kind::linkToFolder, false},
    };
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    root.makeFolder("/elsewhere");
    const auto make = [&](Kind kind, const fs::path& at, const std::string& mark) {
        fs::create_directories(at.parent_path());
        switch (kind) {
        case Kind::file:
            std::ofstream(at) << mark;
            break;
        case Kind::emptyFolder:
            fs::create_directory(at);
            break;
        case Kind::fullFolder:
            fs::create_directories(at / "Contents");
            std::ofstream(at / "Contents" / "Info.plist") << mark;
            break;
        case Kind::danglingLink:
            fs::create_symlink(root / "/nowhere", at);
            break;
        case Kind::linkToFolder:
            fs::create_directory_symlink(root / "/elsewhere", at);
            break;
        }
    };
    const auto mark = [](Kind kind, const fs::path& at) -> std::string {
        std::error_code ec;
        if (kind == Kind::danglingLink || kind == Kind::linkToFolder)
            return fs::is_symlink(fs::symlink_status(at, ec)) ? fs::read_symlink(at).string() : "";
        if (kind == Kind::emptyFolder) return fs::is_directory(at) && fs::is_empty(at) ? "empty" : "";
        const fs::path file = kind == Kind::file ? at : at / "Contents" / "Info.plist";
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string pair = "/Library/Pair" + std::to_string(n++);
        const fs::path on = root / (pair + "/Agents/item.plugin");
        const fs::path off = root / (pair + "/Agents Display/item.plugin");
        const fs::path from = c.switchingOff ? on : off;
        const fs::path to = c.switchingOff ? off : on;
        make(c.moved, from, "moved");
        make(c.waiting, to, "waiting");
        const std::string movedBefore = mark(c.moved, from), waitingBefore = mark(c.waiting, to);
        const std::string sent = url(from);
        auto p = std::make_shared<Progress>();
        helper->operationFiles({sent}, p, 4);
        EXPECT_FALSE(p->result) << c.name;
        EXPECT_EQ(p->errorFiles, std::vector<std::string>{sent}) << c.name;
        EXPECT_TRUE(p->items.empty()) << c.name;
        EXPECT_EQ(mark(c.moved, from), movedBefore) << c.name;
        EXPECT_EQ(mark(c.waiting, to), waitingBefore) << c.name;
        EXPECT_FALSE(movedBefore.empty() && c.moved != Kind::emptyFolder) << c.name;
    }
}

TEST(HelperTest, EmbeddedBundleInformation) {
    EXPECT_EQ(Helper::version(), "1.4");
    EXPECT_EQ(Helper::infoDictionary().string("CFBundleShortVersionString"), "1.2");
    EXPECT_EQ(Helper::infoDictionary().string("CFBundleIdentifier"), "com.korvan.Tidvel.Warden");
    EXPECT_EQ(Helper::launchdPlist().string("Label"), "com.korvan.Tidvel.Warden");
    ASSERT_TRUE(Helper::launchdPlist().dictionary("MachServices"));
    EXPECT_TRUE(Helper::launchdPlist().dictionary("MachServices")->count("com.korvan.Tidvel.Warden"));
    std::string version;
    std::make_shared<Helper>()->getVersionWithReply([&](std::string v) { version = v; });
    EXPECT_EQ(version, "1.4");
}

namespace {
// Every selector of the protocols Warden and Courier speak, with its argument and reply types.
std::string protocolText(const XPCProtocol& protocol) {
    std::string text = protocol.name() + ":";
    for (const auto& m : protocol.methods()) {
        text += " " + m.selector + "(";
        for (XPCType t : m.arguments)
            text += std::to_string(static_cast<int>(t));
        text += ")";
        if (m.reply) {
            text += "->(";
            for (XPCType t : *m.reply)
                text += std::to_string(static_cast<int>(t));
            text += ")";
        }
    }
    return text;
}
} // namespace

// The installer and the app tell an installed Warden from the bundled one by its version, so the
// version rises with every change of what Warden and its clients say to each other. A change of
// the protocols adds its line here with the next version.
TEST(HelperTest, TheBundleVersionRisesWithEveryChangeOfTheProtocol) {
    const std::pair<const char*, const char*> versions[] = {
        {"1.0", "HelperProtocol: connectWithEndpointReply:()->(5) getVersionWithReply:()->(2) uninstall() "
                "exitWithCode:(0) operationFilesWithUrls:progress:kind:(360) | DeleteFilesProgressProtocol: "
                "installFailWithError:(2) processedWithUrl:size:(20) finishedWithResult:errorFiles:(13)"},
        {"1.1", "HelperProtocol: connectWithEndpointReply:()->(5) getVersionWithReply:()->(2) uninstall() "
                "exitWithCode:(0) operationFilesWithUrls:progress:kind:(360) | DeleteFilesProgressProtocol: "
                "installFailWithError:(2) processedWithUrl:size:(20) processingWithUrl:(2) "
                "finishedWithResult:errorFiles:(13)"},
        {"1.2", "HelperProtocol: connectWithEndpointReply:()->(5) getVersionWithReply:()->(2) uninstall() "
                "exitWithCode:(0) operationFilesWithUrls:progress:kind:(360) "
                "operationFilesWithUrls:stamps:progress:kind:(3360) | DeleteFilesProgressProtocol: "
                "installFailWithError:(2) processedWithUrl:size:(20) processingWithUrl:(2) "
                "finishedWithResult:errorFiles:(13)"},
        {"1.3", "HelperProtocol: connectWithEndpointReply:()->(5) getVersionWithReply:()->(2) uninstall() "
                "exitWithCode:(0) operationFilesWithUrls:progress:kind:(360) "
                "operationFilesWithUrls:itemStamps:progress:kind:(3360) | DeleteFilesProgressProtocol: "
                "installFailWithError:(2) processedWithUrl:size:(20) processingWithUrl:(2) "
                "finishedWithResult:errorFiles:(13)"},
        // The same calls; a shred now checks its stamps, and a user's shred without them is refused.
        {"1.4", "HelperProtocol: connectWithEndpointReply:()->(5) getVersionWithReply:()->(2) uninstall() "
                "exitWithCode:(0) operationFilesWithUrls:progress:kind:(360) "
                "operationFilesWithUrls:itemStamps:progress:kind:(3360) | DeleteFilesProgressProtocol: "
                "installFailWithError:(2) processedWithUrl:size:(20) processingWithUrl:(2) "
                "finishedWithResult:errorFiles:(13)"},
    };
    const std::string now = protocolText(XPCProtocolTraits<HelperProtocol>::protocol()) + " | " +
                            protocolText(XPCProtocolTraits<DeleteFilesProgressProtocol>::protocol());
    const auto& latest = versions[std::size(versions) - 1];
    EXPECT_EQ(now, latest.second) << "the protocol changed: give Warden a higher CFBundleVersion";
    EXPECT_EQ(Helper::version(), latest.first);
}

// A newer Warden may send reports an older client does not know of: the client goes on without
// them. A call of Warden's own protocol that Warden does not know still ends the connection.
TEST(HelperTest, AReportOfANewerWardenIsIgnoredAndAnUnknownRequestIsNot) {
    XPCMessage report;
    report.selector = "stalledWithUrl:";
    report.arguments = {XPCValue("file:///a")};
    EXPECT_TRUE(DeleteFilesProgressProtocol::interface().ignores(report));
    EXPECT_FALSE(HelperProtocol::interface().ignores(report));
    XPCMessage asking = report;
    asking.replyId = 1;
    EXPECT_FALSE(DeleteFilesProgressProtocol::interface().ignores(asking)) << "it waits for an answer";
}

TEST(HelperTest, UninstallRemovesTheToolThenItsJob) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    auto job = root.writeFile("/Library/LaunchDaemons/com.korvan.Tidvel.Warden.plist", "job");
    auto users = root.writeFile("/Library/LaunchDaemons/com.korvan.Tidvel.Warden.users", "users");
    testing::internal::CaptureStdout();
    helper->uninstall();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error in uninstalling helper tool\n");
    EXPECT_TRUE(fs::exists(job)) << "a missing tool leaves the job description alone";
    EXPECT_TRUE(fs::exists(users));
    auto tool = root.writeFile("/Library/PrivilegedHelperTools/com.korvan.Tidvel.Warden", "tool");
    helper->uninstall();
    EXPECT_FALSE(fs::exists(tool));
    EXPECT_FALSE(fs::exists(job));
    EXPECT_FALSE(fs::exists(users)) << "the next installation serves whoever asks for it";
}

TEST(HelperTest, EveryReportComesBeforeTheOneFinalReport) {
    // A client that takes its time over the first report keeps the shred's watchdog (2 s) running
    // on an item that is done: it must neither end the request nor let reports follow the end.
    class SlowProgress : public Progress {
    public:
        void processed(const std::string& url, std::int64_t size) override {
            bool first;
            {
                std::lock_guard lock(m);
                if (finishedCount > 0) ++reportsAfterFinished;
            }
            Progress::processed(url, size);
            {
                std::lock_guard lock(m);
                first = items.size() == 1;
            }
            if (first) std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        }
        int reportsAfterFinished = 0;
    };
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    std::vector<std::string> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(url(root.writeFile("/Users/u/Secret " + std::to_string(i), 10)));
    auto p = std::make_shared<SlowProgress>();
    helper->shredFiles(items, p);
    std::lock_guard lock(p->m);
    EXPECT_EQ(p->reportsAfterFinished, 0);
    EXPECT_EQ(p->finishedCount, 1);
    EXPECT_TRUE(p->result);
    EXPECT_TRUE(p->errorFiles.empty()) << (p->errorFiles.empty() ? "" : p->errorFiles[0]);
    EXPECT_EQ(p->items.size(), 4u);
}

namespace {
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every item below the root as "path" or "path:contents", links as "path->target", so a test can
// tell that nothing in a tree was removed, written, moved or added.
std::set<std::string> snapshot(const fs::path& top) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string rel = fs::relative(e.path(), top).string();
        if (e.is_symlink())
            out.insert(rel + "->" + fs::read_symlink(e.path()).string());
        else if (e.is_regular_file())
            out.insert(rel + ":" + readFile(e.path()));
        else
            out.insert(rel);
    }
    return out;
}

// Gives the unprivileged account a path (the item itself, not what a link names), as a user's
// own files would be; when the tests run unprivileged, everything already is the user's.
void giveToUser(const fs::path& p) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(p.c_str(), unprivileged::uid, unprivileged::gid), 0) << p;
    }
}

// A user's folder with a link the user planted in the middle of the items' paths: "/Users/u/L"
// names "/Outside", a root-owned folder the user cannot write.
struct PlantedLink {
    TempRoot root;
    fs::path outside = root / "/Outside";
    PlantedLink() {
        root.writeFile("/Outside/Victim/secret", "root's secret");
        root.writeFile("/Outside/Victim/Folder/inner", "root's inner file");
        root.writeFile("/Outside/Victim Display/shown", "root's shown file");
        root.makeFolder("/Users/u");
        giveToUser(root / "/Users/u");
        fs::create_directory_symlink(outside, root / "/Users/u/L");
        giveToUser(root / "/Users/u/L");
    }
};
} // namespace

TEST(HelperTest, ALinkOnTheWayFailsTheItemAndNothingOutsideIsTouched) {
    struct Case {
        Helper::operaKind kind;
        const char* item;
    };
    const Case cases[] = {
        {Helper::operaKind::delete_, "/Users/u/L/Victim/secret"},
        {Helper::operaKind::delete_, "/Users/u/L/Victim/Folder"},
        {Helper::operaKind::delete_, "/Users/u/L/Victim/Folder/inner"},
        {Helper::operaKind::shredder, "/Users/u/L/Victim/secret"},
        {Helper::operaKind::move, "/Users/u/L/Victim/secret"},
        {Helper::operaKind::move, "/Users/u/L/Victim/Folder"},
        {Helper::operaKind::move, "/Users/u/L/Victim Display/shown"},
    };
    auto helper = std::make_shared<Helper>();
    for (const auto& c : cases) {
        PlantedLink planted;
        const auto before = snapshot(planted.root.path());
        const std::vector<std::string> items = {url(planted.root / c.item)};
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, p, static_cast<std::int64_t>(c.kind));
        const std::string label = std::to_string(static_cast<int>(c.kind)) + " " + c.item;
        EXPECT_EQ(snapshot(planted.root.path()), before) << "the tree changed, " << label;
        EXPECT_EQ(p->finishedCount, 1) << label;
        EXPECT_FALSE(p->result) << label;
        EXPECT_TRUE(p->items.empty()) << label;
        EXPECT_EQ(p->errorFiles, items) << label;
    }
}

// The other name of a file (a backup made with links, a clone, a file of the shared folder) was
// never picked: its contents are left whoever asks, the file's owner and root included.
TEST(HelperTest, AFileWithMoreLinksIsNeverOverwrittenWhoeverAsks) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the files other owners";
    struct Case {
        const char* label;
        uid_t owner;
        mode_t mode;
        bool secondLink;
        bool overwritten;
    };
    const Case cases[] = {
        // One link: the file is only in the user's folder, whoever owns it.
        {"one link, root's", 0, 0600, false, true},
        {"two links, the user's", unprivileged::uid, 0600, true, false},
        {"two links, root's, writable by all", 0, 0666, true, false},
        // A link the user made to a file of root's that they cannot write.
        {"two links, root's", 0, 0644, true, false},
        {"two links, root's, private", 0, 0600, true, false},
    };
    const std::string before(3000, 'x');
    for (const auto& c : cases) {
        TempRoot root;
        auto file = root.writeFile("/Users/u/item", before);
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner == 0 ? 0 : unprivileged::gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const fs::path other = root / "/Library/elsewhere";
        fs::create_directories(other.parent_path());
        if (c.secondLink) fs::create_hard_link(file, other);
        // Open before the shred, it reads the blocks after the name has gone.
        FileDescriptor held(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(held.valid());

        auto helper = std::make_shared<Helper>();
        auto p = std::make_shared<Progress>();
        const std::vector<std::string> items = {url(file)};
        helper->shredFiles(items, p);

        std::string after(before.size() + 1, '\0');
        after.resize(static_cast<std::size_t>(
            std::max<ssize_t>(0, ::pread(held.get(), after.data(), after.size(), 0))));
        EXPECT_EQ(p->finishedCount, 1) << c.label;
        EXPECT_EQ(after.size(), before.size()) << c.label;
        if (c.overwritten) {
            EXPECT_TRUE(p->result) << c.label;
            EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[0], 3000}}))
                << c.label;
            EXPECT_LT(std::count(after.begin(), after.end(), 'x'), 100) << c.label;
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << c.label;
        } else {
            EXPECT_FALSE(p->result) << c.label;
            EXPECT_TRUE(p->items.empty()) << c.label;
            EXPECT_EQ(p->errorFiles, items) << c.label;
            EXPECT_EQ(after, before) << c.label << ": the contents are untouched";
            EXPECT_TRUE(fs::exists(file)) << c.label << ": left in place";
        }
    }
}

TEST(HelperTest, AClosedRootLinkOnTheWayIsFollowed) {
    // Like "/tmp" naming "/private/tmp": root's own link in a folder only root may change.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can own such a link";
    TempRoot root;
    auto file = root.writeFile("/private/tmp/cache/item", "x");
    fs::permissions(root.path(), fs::perms(0755));
    fs::create_directory_symlink("private/tmp", root / "/tmp");
    auto helper = std::make_shared<Helper>();
    auto p = std::make_shared<Progress>();
    const std::vector<std::string> items = {url(root / "/tmp/cache/item")};
    helper->delteFiles(items, p);
    EXPECT_TRUE(p->result);
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[0], 1}}));
    EXPECT_FALSE(fs::exists(file));
}

TEST(HelperTest, AFolderSwappedForALinkDuringARequestLeavesEverythingOutsideAlone) {
    constexpr int kItems = 1000;
    // Where each item lies and what root's folder holds in its place. A delete or shred item lies
    // in a folder of its own below the swapped folder F, so that every item walks past F; a
    // move-back goes from "F Display" into F, the swapped folder itself.
    struct Case {
        Helper::operaKind kind;
        std::string (*item)(int i);
        std::string (*outside)(int i);
        // A delete or shred follows the link when it stays a while; a move must find the real
        // folder when it checks and the link when it renames, so it needs quick swaps.
        unsigned linkMicros;
    };
    const Case cases[] = {
        {Helper::operaKind::delete_, [](int i) { return "/F/d" + std::to_string(i) + "/file"; },
         [](int i) { return "/F/d" + std::to_string(i) + "/file"; }, 50},
        {Helper::operaKind::shredder, [](int i) { return "/F/d" + std::to_string(i) + "/file"; },
         [](int i) { return "/F/d" + std::to_string(i) + "/file"; }, 50},
        {Helper::operaKind::move, [](int i) { return "/F Display/file" + std::to_string(i); },
         [](int) { return std::string("/F/kept"); }, 0},
    };
    auto helper = std::make_shared<Helper>();
    for (const auto& c : cases) {
        TempRoot root;
        std::vector<std::string> items;
        root.makeFolder("/Users/u/Box/F");
        for (int i = 0; i < kItems; ++i) {
            root.writeFile("/Outside" + c.outside(i), "root's");
            root.writeFile("/Users/u/Box" + c.item(i), "user's");
            items.push_back(url(root / ("/Users/u/Box" + c.item(i))));
        }
        unprivileged::share(root.path(), root / "/Users", true);
        const auto before = snapshot(root / "/Outside");
        LinkSwapper swapper(root / "/Users/u/Box/F", root / "/Outside/F", c.linkMicros);
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, p, static_cast<std::int64_t>(c.kind));
        ASSERT_EQ(swapper.stop(), "");
        const std::string label = std::to_string(static_cast<int>(c.kind));
        EXPECT_EQ(snapshot(root / "/Outside"), before) << "root's folder changed, kind " << label;
        EXPECT_EQ(p->finishedCount, 1) << label;
        // A move lists every item: where it went, or as sent when it failed.
        const std::size_t reported =
            p->errorFiles.size() + (c.kind == Helper::operaKind::move ? 0 : p->items.size());
        EXPECT_EQ(reported, static_cast<std::size_t>(kItems)) << label;
    }
}

namespace {
// A progress object that holds the operation at its first report until released.
class HeldProgress : public Progress {
public:
    void processed(const std::string& url, std::int64_t size) override {
        Progress::processed(url, size);
        std::unique_lock lock(gate);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    void waitUntilReached() {
        std::unique_lock lock(gate);
        changed.wait(lock, [&] { return reached; });
    }
    void release() {
        std::lock_guard lock(gate);
        released = true;
        changed.notify_all();
    }
    std::mutex gate;
    std::condition_variable changed;
    bool reached = false, released = false;
};
} // namespace

TEST(HelperTest, TheIdleExitWaitsForARunningOperation) {
    // The idle exit ends the process, so it runs in a child, which says on a pipe how far it got.
    TempRoot root;
    auto first = root.writeFile("/Users/u/first", 1);
    auto second = root.writeFile("/Users/u/second", 1);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        auto helper = std::make_shared<Helper>();
        auto progress = std::make_shared<HeldProgress>();
        std::thread operation([&] { helper->operationFiles({url(first), url(second)}, progress, 1); });
        progress->waitUntilReached();
        helper->timeout();
        (void)!::write(pipe[1], "held ", 5);
        progress->release();
        operation.join();
        if (progress->finishedCount == 1 && progress->result) (void)!::write(pipe[1], "finished ", 9);
        helper->timeout();
        (void)!::write(pipe[1], "stayed", 6);
        ::_exit(7);
    }
    ::close(pipe[1]);
    std::string said;
    char buf[64];
    for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(said, "held finished ") << "the exit came while the delete ran, or not after it";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an idle Warden exits with 0";
    EXPECT_FALSE(fs::exists(second)) << "the delete ran to its end";
}

TEST(HelperTest, WorkThatKeepsMovingOutlastsTheWatchdog) {
    // Every entry removed and every block shredded counts as progress: work that takes longer
    // in all than the watchdog allows is not over time as long as each step comes in time.
    struct Case {
        Helper::operaKind kind;
        std::size_t steps;
    };
    const Case cases[] = {{Helper::operaKind::delete_, 12}, {Helper::operaKind::shredder, 12}};
    for (const auto& c : cases) {
        TempRoot root;
        fs::path item;
        if (c.kind == Helper::operaKind::delete_) {
            item = root.makeFolder("/Users/u/Folder");
            for (std::size_t i = 0; i + 1 < c.steps; ++i)
                root.writeFile("/Users/u/Folder/" + std::to_string(i), 1);
        } else {
            item = root.writeFile("/Users/u/large", c.steps * kShredBlockSize);
        }
        auto helper = std::make_shared<Helper>();
        helper->deleteWatchdogSeconds = 2;
        helper->shredWatchdogSeconds = 2;
        std::size_t steps = 0;
        helper->afterStep = [&] {
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        };
        auto p = std::make_shared<Progress>();
        helper->operationFiles({url(item)}, p, static_cast<std::int64_t>(c.kind));
        const std::string label = std::to_string(static_cast<int>(c.kind));
        EXPECT_EQ(steps, c.steps) << label;
        EXPECT_EQ(p->finishedCount, 1) << label;
        EXPECT_TRUE(p->result) << label;
        EXPECT_TRUE(p->errorFiles.empty()) << label;
        EXPECT_EQ(p->items.size(), 1u) << label;
        EXPECT_FALSE(fs::exists(item)) << label;
    }
}

// A request that lists a folder and then items in it: the folder goes whole, and what was listed
// in it, the folder listed again included, is reported removed with it. An item that merely
// shares the start of its name is no item below it.
TEST(HelperTest, AnItemListedInAFolderTheRequestRemovedGoesWithIt) {
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    root.writeFile("/Users/u/D/x", 5);
    root.writeFile("/Users/u/D/sub/y", 5);
    root.writeFile("/Users/u/DX/kept", 5);
    const fs::path d = root / "/Users/u/D";
    const std::vector<std::string> items = {
        url(d), url(d / "x"), url(d / "sub/y"), url(d / "sub"), url(root / "/Users/u/DX/none"), url(d)};
    auto p = std::make_shared<Progress>();
    helper->delteFiles(items, p);
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{
                            {items[0], 0}, {items[1], 0}, {items[2], 0}, {items[3], 0}, {items[5], 0}}));
    EXPECT_FALSE(p->result);
    EXPECT_EQ(p->errorFiles, (std::vector<std::string>{items[4]}));
    EXPECT_FALSE(fs::exists(d));
    EXPECT_TRUE(fs::exists(root / "/Users/u/DX/kept"));
}

// An item that went with a folder the same request removed is reported with it, whatever its
// stamp, its spelling or its place in the request: one listed before the folder with a stamp
// that no longer matches, and the folder spelt a second time with its slash.
TEST(HelperTest, WhatWentWithAFolderOfTheRequestIsReportedWithItWhateverItsStampOrSpelling) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const fs::path& d)> items;
        std::function<std::vector<std::string>(const fs::path& d)> stamps;
    };
    const Case cases[] = {
        {"an item with a wrong stamp before its folder",
         [](const fs::path& d) {
             return std::vector<std::string>{url(d / "x"), url(d)};
         },
         [](const fs::path& d) {
             ItemStamp wrong = listedStamp(d / "x");
             wrong.size += 1;
             return std::vector<std::string>{wrong.text(), listedStamp(d).text()};
         }},
        {"the folder spelt with and without its slash",
         [](const fs::path& d) {
             return std::vector<std::string>{url(d), URL::fileURLWithPath(d.string(), true).absoluteString()};
         },
         [](const fs::path& d) {
             return std::vector<std::string>{listedStamp(d).text(), listedStamp(d).text()};
         }},
    };
    for (const auto& c : cases) {
        TempRoot root;
        auto helper = std::make_shared<Helper>();
        root.writeFile("/Users/u/D/x", 5);
        const fs::path d = root / "/Users/u/D";
        const std::vector<std::string> items = c.items(d);
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, c.stamps(d), p, static_cast<std::int64_t>(Helper::operaKind::delete_));
        EXPECT_TRUE(p->result) << c.what;
        EXPECT_EQ(p->errorFiles, std::vector<std::string>{}) << c.what;
        EXPECT_EQ(p->items.size(), 2u) << c.what;
        EXPECT_FALSE(fs::exists(d)) << c.what;
    }
}

// Root removing for a user acts with rights the user lacks: an item sent without its stamp is
// refused and stays, while one sent with it goes.
TEST(HelperTest, ForAUserOtherThanRootAnItemWithoutAStampIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root removes for another user";
    constexpr uid_t alice = unprivileged::uid;
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    const fs::path stamped = root.writeFile("/Users/alice/Caches/stamped", 5);
    const fs::path unstamped = root.writeFile("/Users/alice/Caches/unstamped", 5);
    for (const auto& entry : fs::recursive_directory_iterator(root / "/Users/alice"))
        ASSERT_EQ(::lchown(entry.path().c_str(), alice, alice), 0);
    const std::vector<std::string> items = {url(stamped), url(unstamped)};
    auto p = std::make_shared<Progress>();
    helper->delteFiles(items, p, {listedStamp(stamped).text(), ""}, alice);
    EXPECT_FALSE(p->result);
    EXPECT_EQ(p->errorFiles, std::vector<std::string>{items[1]});
    EXPECT_FALSE(fs::exists(stamped));
    EXPECT_TRUE(fs::exists(unstamped));
    // A request with no stamps at all is the same.
    auto q = std::make_shared<Progress>();
    helper->delteFiles({items[1]}, q, {}, alice);
    EXPECT_FALSE(q->result);
    EXPECT_TRUE(fs::exists(unstamped));
}

// For a user, what Warden leaves below a listed folder (a third user's folder, a folder its group
// may change) is named after the folder as failed, each as the chain names a folder; the rest of
// the request goes on.
TEST(HelperTest, WhatIsLeftBelowAListedFolderIsNamedAfterIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the entries other owners";
    constexpr uid_t alice = unprivileged::uid, eve = 4002;
    TempRoot root;
    auto helper = std::make_shared<Helper>();
    root.writeFile("/Users/alice/D/mine.txt", 5);
    root.writeFile("/Users/alice/D/Eve/eve.txt", 5);
    root.writeFile("/Users/alice/D/Group/shared.txt", 5);
    root.writeFile("/Users/alice/E/mine.txt", 5);
    const fs::path d = root / "/Users/alice/D", e = root / "/Users/alice/E";
    for (const auto& entry : fs::recursive_directory_iterator(root / "/Users/alice"))
        ASSERT_EQ(::lchown(entry.path().c_str(), alice, alice), 0);
    for (const fs::path& eves : {d / "Eve", d / "Eve/eve.txt"})
        ASSERT_EQ(::lchown(eves.c_str(), eve, eve), 0);
    ASSERT_EQ(::chmod((d / "Group").c_str(), 0775), 0);
    const std::vector<std::string> items = {url(d), url(e)};
    auto p = std::make_shared<Progress>();
    helper->delteFiles(items, p, {listedStamp(d).text(), listedStamp(e).text()}, alice);
    EXPECT_EQ(p->items, (std::vector<std::pair<std::string, std::int64_t>>{{items[1], 0}}));
    EXPECT_FALSE(p->result);
    ASSERT_EQ(p->errorFiles.size(), 3u);
    EXPECT_EQ(p->errorFiles[0], items[0]);
    const std::set<std::string> named(p->errorFiles.begin() + 1, p->errorFiles.end());
    EXPECT_EQ(named,
              (std::set<std::string>{URL::fileURLWithPath((d / "Eve").string(), true).absoluteString(),
                                     URL::fileURLWithPath((d / "Group").string(), true).absoluteString()}));
    EXPECT_FALSE(fs::exists(d / "mine.txt"));
    EXPECT_TRUE(fs::exists(d / "Eve/eve.txt"));
    EXPECT_TRUE(fs::exists(d / "Group/shared.txt"));
    EXPECT_FALSE(fs::exists(e));
}

// Warden's walk below a listed folder is the one the clean uses: a level the user makes again
// while the walk is below it is left with the letter in it and the folder fails; a subfolder the
// user moves out of the tree while the walk is in it is left whole where it now is, and the
// folder goes.
TEST(HelperTest, WardensWalkLeavesALevelMadeAgainAndAFolderMovedAway) {
    for (const bool moved : {false, true}) {
        const char* label = moved ? "moved away" : "made again";
        TempRoot root;
        auto helper = std::make_shared<Helper>();
        const fs::path tree = root.makeFolder("/Users/u/Library/Caches/Tree");
        const fs::path elsewhere = root / "/Users/u/Elsewhere";
        fs::path sub;
        if (moved) {
            sub = makeChain(tree, 20, 0) / "sub";
            fs::create_directory(sub);
            for (int i = 0; i < 338; ++i)
                std::ofstream(sub / ("e" + std::to_string(i))) << "x";
        } else {
            makeChain(tree, 40, 2);
        }
        const fs::path level = levelOf(tree, 20), bottom = levelOf(tree, 39) / "f0";
        int steps = 0;
        std::size_t atMove = 0;
        bool done = false;
        helper->afterStep = [&] {
            ++steps;
            if (done) return;
            if (moved && steps == 20 + 2 + 100) {
                atMove = entriesOf(sub);
                fs::rename(sub, elsewhere);
                done = true;
            } else if (!moved && !fs::exists(bottom)) {
                remakeItem(level, [](const fs::path& p) {
                    fs::create_directory(p);
                    std::ofstream(p / "letter.txt") << "dear";
                });
                done = true;
            }
        };
        const std::vector<std::string> items = {url(tree)};
        auto p = std::make_shared<Progress>();
        helper->operationFiles(items, {listedStamp(tree).text()}, p,
                               static_cast<std::int64_t>(Helper::operaKind::delete_));
        ASSERT_TRUE(done) << label;
        if (moved) {
            EXPECT_TRUE(p->result) << label;
            EXPECT_FALSE(fs::exists(tree)) << label;
            EXPECT_EQ(entriesOf(elsewhere), atMove) << label;
        } else {
            EXPECT_FALSE(p->result) << label;
            EXPECT_EQ(p->errorFiles.front(), items[0]) << label;
            EXPECT_TRUE(fs::exists(level / "letter.txt")) << label;
        }
    }
}
