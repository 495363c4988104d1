#include "app/ModuleCleanService.hpp"

#include "app/CleanManager.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/Shredder/ShredService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/app/Shredder/ShredStandIn.hpp"
#include "tests/support/BindMount.hpp"
#include "tests/support/KeeperChange.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace cleansupport;
using namespace moduletable;
namespace fs = std::filesystem;

namespace {

std::vector<std::int64_t> findexes(const std::vector<std::shared_ptr<FolderInfo>>& nodes) {
    std::vector<std::int64_t> out;
    for (const auto& n : nodes)
        out.push_back(n->findex);
    return out;
}

std::vector<std::int64_t> sizes(const std::vector<std::shared_ptr<FolderInfo>>& nodes) {
    std::vector<std::int64_t> out;
    for (const auto& n : nodes)
        out.push_back(n->size);
    return out;
}

// Five rows of sizes 1, 2, 4, 8, 16; row 2 has five children of sizes 100 .. 104.
std::vector<std::shared_ptr<FolderInfo>> fiveRows() {
    std::vector<std::shared_ptr<FolderInfo>> rows;
    for (std::int64_t i = 0; i < 5; ++i) {
        std::vector<std::shared_ptr<FolderInfo>> kids;
        if (i == 2)
            for (std::int64_t k = 0; k < 5; ++k)
                kids.push_back(node(k, 100 + k, 1, {}, "file:///r2/c" + std::to_string(k)));
        rows.push_back(node(i, std::int64_t{1} << i, -1, kids, "file:///r" + std::to_string(i)));
    }
    return rows;
}

std::shared_ptr<CleanManager> record() {
    auto m = std::make_shared<CleanManager>(2, 1, nullptr);
    m->commonCleanRemoveFolderDict[0] = {};
    m->commonCleanChildrenRemoveFolderDict[0] = {};
    m->wardenRemoveFolderDict[0] = {};
    m->wardenChildrenRemoveFolderDict[0] = {};
    return m;
}

} // namespace

TEST(ModuleCleanServiceTest, PruningMaps) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> commonRows, wardenRows;
        std::vector<std::pair<std::int64_t, std::int64_t>> commonChildren, wardenChildren;
        std::vector<std::string> failed;
        bool installFailure;
        std::vector<std::int64_t> rowSizesAfter;    // of the remaining rows, in order
        std::vector<std::int64_t> childSizesOfRow2; // of the former row 2, when it remains
        std::int64_t categorySize;
        // Warden finished the category's list before the installation failure of a later one.
        bool listFinished = false;
    };
    const std::vector<Case> cases = {
        {"rows here and at Warden", {1, 3}, {2}, {}, {}, {}, false, {1, 16}, {}, 17},
        {"children here and at Warden",
         {},
         {},
         {{2, 1}},
         {{2, 3}},
         {},
         false,
         {1, 2, 100 + 102 + 104, 8, 16},
         {100, 102, 104},
         1 + 2 + 306 + 8 + 16},
        {"install failure keeps what Warden had",
         {0},
         {3},
         {{2, 1}},
         {{2, 3}},
         {},
         true,
         {2, 100 + 102 + 103 + 104, 8, 16},
         {100, 102, 103, 104},
         2 + 409 + 8 + 16},
        {"failed items stay",
         {0},
         {3, 4},
         {},
         {{2, 0}, {2, 4}},
         {"file:///r3", "file:///r2/c4"},
         false,
         {2, 101 + 102 + 103 + 104, 8},
         {101, 102, 103, 104},
         2 + 410 + 8},
        {"a localisation row leaves after its children",
         {},
         {2},
         {{2, 0}, {2, 1}},
         {{2, 2}, {2, 3}, {2, 4}},
         {},
         false,
         {1, 2, 8, 16},
         {},
         27},
        {"a localisation row with a failed child stays",
         {},
         {2},
         {{2, 0}},
         {{2, 1}},
         {"file:///r2/c1"},
         false,
         {1, 2, 101 + 102 + 103 + 104, 8, 16},
         {101, 102, 103, 104},
         1 + 2 + 410 + 8 + 16},
        {"children gone, row not recorded",
         {},
         {},
         {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}},
         {},
         {},
         false,
         {1, 2, 0, 8, 16},
         {},
         27},
        {"nothing removed still renumbers and sums", {}, {}, {}, {}, {}, false, {1, 2, 4, 8, 16}, {}, 31},
        {"install failure after Warden finished the list",
         {0},
         {3},
         {{2, 1}},
         {{2, 3}},
         {},
         true,
         {2, 100 + 102 + 104, 16},
         {100, 102, 104},
         2 + 306 + 16,
         true},
    };
    for (const auto& c : cases) {
        auto rows = fiveRows();
        for (auto& r : rows)
            r->findex = 9; // the pruning renumbers every list it touched
        auto row2 = rows[2];
        setCategories(2, {category(-1, rows)});
        auto m = record();
        m->commonCleanRemoveFolderDict[0] = c.commonRows;
        m->wardenRemoveFolderDict[0] = c.wardenRows;
        m->commonCleanChildrenRemoveFolderDict[0] = c.commonChildren;
        m->wardenChildrenRemoveFolderDict[0] = c.wardenChildren;
        m->wardenFailedFiles.insert(c.failed.begin(), c.failed.end());
        if (c.listFinished) {
            for (std::int64_t fi : c.wardenRows)
                m->wardenRemovedFiles.insert("file:///r" + std::to_string(fi));
            for (const auto& [fi, k] : c.wardenChildren)
                m->wardenRemovedFiles.insert("file:///r" + std::to_string(fi) + "/c" + std::to_string(k));
        }
        if (c.installFailure) {
            ModuleCleanService::wardenInstallError(m);
        } else {
            ModuleCleanService::updateModuleCategoryAndDetail(m);
        }
        const Category& after = table()[2].categories->at(0);
        EXPECT_EQ(sizes(after.files), c.rowSizesAfter) << c.name;
        std::vector<std::int64_t> expectedIndexes;
        for (std::size_t i = 0; i < after.files.size(); ++i)
            expectedIndexes.push_back(static_cast<std::int64_t>(i));
        EXPECT_EQ(findexes(after.files), expectedIndexes) << c.name;
        if (!c.childSizesOfRow2.empty()) {
            EXPECT_EQ(sizes(row2->children), c.childSizesOfRow2) << c.name;
            std::vector<std::int64_t> kidIndexes;
            for (std::size_t i = 0; i < row2->children.size(); ++i)
                kidIndexes.push_back(static_cast<std::int64_t>(i));
            EXPECT_EQ(findexes(row2->children), kidIndexes) << c.name;
        }
        EXPECT_EQ(after.size, c.categorySize) << c.name;
        EXPECT_EQ(after.state, -1) << c.name;
        for (const auto& r : after.files)
            EXPECT_EQ(r->checked, -1) << c.name;
        EXPECT_TRUE(m->commonCleanRemoveFolderDict.empty() && m->commonCleanChildrenRemoveFolderDict.empty())
            << c.name;
        EXPECT_TRUE(m->wardenRemoveFolderDict.empty() && m->wardenChildrenRemoveFolderDict.empty()) << c.name;

        // A second call on the same record changes nothing.
        const auto before = sizes(after.files);
        if (c.installFailure) {
            ModuleCleanService::wardenInstallError(m);
        } else {
            ModuleCleanService::updateModuleCategoryAndDetail(m);
        }
        EXPECT_EQ(sizes(table()[2].categories->at(0).files), before) << c.name;
    }
}

namespace {

struct CleanRun {
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();

    void start(std::int64_t moduleIndex) {
        ModuleCleanService::cleanModule(moduleIndex, screen);
        ASSERT_TRUE(MainQueue::drainUntil([this] { return screen->ended(); }));
        MainQueue::drain();
    }
};

std::string url(const fs::path& p) {
    return URL::fileURLWithPath(p.string()).absoluteString();
}

// A row as a scan lists the item at the path: with its identity and, for anything but a folder,
// its own size and date. A path where nothing is gives a row that no listing made.
std::shared_ptr<FolderInfo> fileRow(std::int64_t findex, const fs::path& p, std::int64_t checked,
                                    std::vector<std::shared_ptr<FolderInfo>> children = {}) {
    std::int64_t size = 0;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) size = static_cast<std::int64_t>(fs::file_size(p));
    for (const auto& c : children)
        size += c->size;
    auto row = node(findex, size, checked, std::move(children), url(p));
    if (auto values = URL::fileURLWithPath(p.string()).resourceValues(FolderInfo::listingKeys())) {
        row->takeIdentity(*values);
        row->date = values->contentModificationDate.value_or(row->date);
        if (!values->isDirectory.value_or(true)) row->size = values->fileSize.value_or(size);
    }
    return row;
}

// A row listed for the item at `p`, with its identity, under another spelling of its URL.
std::shared_ptr<FolderInfo> spelledRow(std::int64_t findex, const fs::path& p, const std::string& urlText) {
    auto row = node(findex, 4, 1, {}, urlText);
    row->takeIdentity(*fileRow(findex, p, 1));
    EXPECT_NE(row->listedType, ItemStamp::Type::none) << p;
    return row;
}

} // namespace

TEST(ModuleCleanServiceTest, PercentClimbsFromZeroToOne) {
    TempRoot root;
    table();
    std::vector<std::shared_ptr<FolderInfo>> two, four;
    for (int i = 0; i < 2; ++i)
        two.push_back(fileRow(i, root.writeFile("/a/" + std::to_string(i), 10), 1));
    for (int i = 0; i < 4; ++i)
        four.push_back(fileRow(i, root.writeFile("/b/" + std::to_string(i), 10), i == 1 ? 0 : 1));
    setCategories(
        2, {category(1, two), category(0, {fileRow(0, root.writeFile("/c/x", 1), 1)}), category(-1, four)});
    CleanRun run;
    run.start(2);
    // Five ticked files, one step each; the unticked row adds nothing to its step.
    const std::vector<float> expected = {1.f / 5, 2.f / 5, 3.f / 5, 3.f / 5, 4.f / 5, 1.f};
    ASSERT_EQ(run.screen->percents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(run.screen->percents[i], expected[i], 1e-6) << i;
    // The off category was not touched; the unticked row was left.
    EXPECT_TRUE(fs::exists(root / "/c/x"));
    EXPECT_TRUE(fs::exists(root / "/b/1"));
    EXPECT_FALSE(fs::exists(root / "/b/0"));
    EXPECT_FALSE(run.screen->offMain);
}

TEST(ModuleCleanServiceTest, CleansRealFilesInProcess) {
    TempRoot root;
    table();
    // Category 0 (Folder): a ticked folder row (removed whole, children never looked at), a mixed
    // row whose ticked children go one by one, and a file that is also listed in category 1.
    const fs::path folder = root.makeFolder("/Users/u/Library/Caches/com.app");
    root.writeFile("/Users/u/Library/Caches/com.app/a", 300);
    const fs::path mixed = root.makeFolder("/Users/u/Library/Caches/mixed");
    const fs::path keep = root.writeFile("/Users/u/Library/Caches/mixed/keep", 7);
    const fs::path gone1 = root.writeFile("/Users/u/Library/Caches/mixed/gone1", 11);
    const fs::path gone2 = root.writeFile("/Users/u/Library/Caches/mixed/gone2", 13);
    const fs::path shared = root.writeFile("/Users/u/Library/Logs/shared.log", 50);
    auto folderRow = fileRow(0, folder, 1, {fileRow(0, folder / "a", 0)});
    folderRow->size = 300;
    auto mixedRow = fileRow(1, mixed, -1, {fileRow(0, keep, 0), fileRow(1, gone1, 1), fileRow(2, gone2, 1)});
    auto sharedRow = fileRow(2, shared, 1);
    // Category 1 (Localization): a fully ticked application row keeps its bundle, loses its
    // ticked localisations. Category 2 lists the shared log again: it is found gone.
    const fs::path app = root.makeFolder("/Applications/App.app");
    const fs::path fr = root.writeFile("/Applications/App.app/Contents/Resources/fr.lproj/x", 17);
    const fs::path de = root.writeFile("/Applications/App.app/Contents/Resources/de.lproj/x", 19);
    auto appRow = fileRow(0, app, 1, {fileRow(0, fr.parent_path(), 1), fileRow(1, de.parent_path(), 1)});
    appRow->children[0]->size = 17;
    appRow->children[1]->size = 19;
    auto sharedAgain = fileRow(0, shared, 1);
    setCategories(2, {category(-1, {folderRow, mixedRow, sharedRow}), category(1, {appRow}, "Localization"),
                      category(1, {sharedAgain})});

    ScriptedWarden warden([](std::size_t, const std::vector<std::string>&) { return Answer{}; });
    CleanRun run;
    run.start(2);

    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(keep));
    EXPECT_FALSE(fs::exists(gone1));
    EXPECT_FALSE(fs::exists(gone2));
    EXPECT_FALSE(fs::exists(shared));
    EXPECT_TRUE(fs::exists(app / "Contents"));
    EXPECT_FALSE(fs::exists(fr.parent_path()));
    EXPECT_FALSE(fs::exists(de.parent_path()));
    EXPECT_TRUE(warden.lists().empty());

    ASSERT_EQ(run.screen->dones.size(), 1u);
    const Done& d = run.screen->dones[0];
    EXPECT_TRUE(d.result);
    EXPECT_TRUE(d.errorFiles.empty());
    EXPECT_EQ(d.number, 1 + 2 + 1 + 2); // the second sighting of the shared file is not counted again
    EXPECT_EQ(d.size, 300 + 24 + 50 + 36);
    // The found-gone item reports size 0.
    ASSERT_FALSE(run.screen->progresses.empty());
    EXPECT_EQ(run.screen->progresses.back().second, 0);

    // The table keeps only what the clean left: the mixed row with its unticked child, and the
    // application row is gone after its localisations.
    const auto& cats = *table()[2].categories;
    ASSERT_EQ(cats[0].files.size(), 1u);
    EXPECT_EQ(cats[0].files[0], mixedRow);
    EXPECT_EQ(mixedRow->findex, 0);
    ASSERT_EQ(mixedRow->children.size(), 1u);
    EXPECT_EQ(mixedRow->size, 7);
    EXPECT_EQ(mixedRow->checked, -1);
    EXPECT_EQ(cats[0].size, 7);
    EXPECT_TRUE(cats[1].files.empty());
    EXPECT_EQ(cats[1].size, 0);
    EXPECT_TRUE(cats[2].files.empty());
    EXPECT_FALSE(ModuleCleanService::isCleaning(2));
}

TEST(ModuleCleanServiceTest, ModuleWithoutCategoriesEndsAtOnce) {
    table();
    table()[8].categories.reset();
    CleanRun run;
    run.start(8);
    ASSERT_EQ(run.screen->dones.size(), 1u);
    EXPECT_TRUE(run.screen->dones[0].result);
    EXPECT_EQ(run.screen->dones[0].number, 0);
    EXPECT_EQ(run.screen->dones[0].size, 0);
    EXPECT_TRUE(run.screen->percents.empty());
}

TEST(ModuleCleanServiceTest, ScanAndCleanNeverShareAModule) {
    table();
    setCategories(2, {});
    EXPECT_TRUE(ModuleCleanService::beginScan(2));
    // Refused while the scan runs: the caller is told at once, and the screen hears no end of a
    // clean that never began.
    auto refused = std::make_shared<RecordingScreen>();
    EXPECT_FALSE(ModuleCleanService::cleanModule(2, refused));
    MainQueue::drain();
    EXPECT_FALSE(refused->ended());
    EXPECT_TRUE(refused->percents.empty());
    EXPECT_FALSE(ModuleCleanService::isCleaning(2));
    ModuleCleanService::endScan(2);

    // While a clean waits for Warden, the module's scans are refused.
    TempRoot root;
    auto row = fileRow(0, root.writeFile("/x", 3), 1);
    setCategories(2, {category(1, {row})});
    // The clean counts as running until its end has been reported on the main queue.
    CleanRun run;
    ModuleCleanService::cleanModule(2, run.screen);
    EXPECT_TRUE(ModuleCleanService::isCleaning(2));
    EXPECT_FALSE(ModuleCleanService::beginScan(2));
    EXPECT_TRUE(ModuleCleanService::beginScan(3));
    ModuleCleanService::endScan(3);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return run.screen->ended(); }));
    EXPECT_FALSE(ModuleCleanService::isCleaning(2));
    EXPECT_TRUE(ModuleCleanService::beginScan(2));
    ModuleCleanService::endScan(2);
}

// A scan asked for while its module's scan runs joins it, and its screen follows that scan as the
// scan's own screen does: the steps so far added up and the line last shown, then every step and
// line, then the end once the running scan has ended. A scan begun later hears none of it.
TEST(ModuleCleanServiceTest, AScanThatJoinsARunningOneFollowsItsPercentAndLines) {
    table();
    struct Screen {
        float percent = 0;
        std::string line;
        int ends = 0;
        ModuleCleanService::Progress progress() {
            return [this](const std::string& text, std::int64_t) { line = text; };
        }
        ModuleCleanService::ShowPercent showPercent() {
            return [this](float step) { percent += step; };
        }
    };
    Screen own, joining, later;
    ModuleCleanService::Progress progress = own.progress();
    ModuleCleanService::ShowPercent showPercent = own.showPercent();
    ASSERT_TRUE(ModuleCleanService::beginScan(4, progress, showPercent, [&] { ++own.ends; }));
    // The scan reports on the main queue, as the services do.
    showPercent(0.25f);
    progress("/Users/u/Movies", 0);

    ModuleCleanService::Progress joinProgress = joining.progress();
    ModuleCleanService::ShowPercent joinPercent = joining.showPercent();
    EXPECT_FALSE(ModuleCleanService::beginScan(4, joinProgress, joinPercent, [&] { ++joining.ends; }));
    MainQueue::drain();
    EXPECT_FLOAT_EQ(joining.percent, 0.25f) << "what the running scan has shown so far";
    EXPECT_EQ(joining.line, "/Users/u/Movies");

    showPercent(0.5f);
    progress("/Users/u/Music", 0);
    EXPECT_FLOAT_EQ(joining.percent, 0.75f);
    EXPECT_FLOAT_EQ(own.percent, 0.75f);
    EXPECT_EQ(joining.line, "/Users/u/Music");
    EXPECT_EQ(joining.ends, 0);
    ModuleCleanService::endScan(4);
    MainQueue::drain();
    EXPECT_EQ(joining.ends, 1);

    ModuleCleanService::Progress laterProgress = later.progress();
    ModuleCleanService::ShowPercent laterPercent = later.showPercent();
    ASSERT_TRUE(ModuleCleanService::beginScan(4, laterProgress, laterPercent, [&] { ++later.ends; }));
    showPercent(0.25f);
    EXPECT_FLOAT_EQ(joining.percent, 0.75f) << "the ended scan has no one to tell";
    laterPercent(0.5f);
    EXPECT_FLOAT_EQ(later.percent, 0.5f) << "a scan of its own starts from nothing";
    EXPECT_FLOAT_EQ(joining.percent, 0.75f);
    ModuleCleanService::endScan(4);
    MainQueue::drain();
}

namespace {

// Three categories: the first and the third hold files in a folder that may not be written, the
// second only removable ones.
struct LockedFixture {
    TempRoot root;
    fs::path locked, open;
    std::shared_ptr<FolderInfo> lockedA, lockedB, lockedC, openRow, openRow2;

    LockedFixture() {
        table();
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        locked = root.makeFolder("/private/var/log/locked");
        open = root.makeFolder("/Users/u/Library/Logs");
        lockedA = fileRow(0, root.writeFile("/private/var/log/locked/a.log", 4096), 1);
        lockedB = fileRow(0, root.writeFile("/private/var/log/locked/b.log", 100), 1);
        lockedC = fileRow(1, root.writeFile("/private/var/log/locked/c.log", 200), 1);
        openRow = fileRow(0, root.writeFile("/Users/u/Library/Logs/x.log", 10), 1);
        openRow2 = fileRow(1, root.writeFile("/Users/u/Library/Logs/y.log", 20), 1);
        fs::permissions(open, fs::perms::all);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        setCategories(
            2, {category(1, {lockedA, openRow}), category(1, {openRow2}), category(1, {lockedB, lockedC})});
    }
    ~LockedFixture() { fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add); }
};

} // namespace

TEST(ModuleCleanServiceTest, WhatCannotBeRemovedGoesToWardenOneListPerCategory) {
    LockedFixture f;
    const std::string a = url(f.root / "/private/var/log/locked/a.log");
    ScriptedWarden warden([&](std::size_t list, const std::vector<std::string>&) {
        return list == 0 ? Answer{{a}, std::nullopt} : Answer{};
    });
    CleanRun run;
    {
        unprivileged::Scope user;
        run.start(2);
    }
    const auto lists = warden.lists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], std::vector<std::string>{a});
    EXPECT_EQ(lists[1].size(), 2u);
    EXPECT_FALSE(fs::exists(f.open / "x.log"));
    EXPECT_FALSE(fs::exists(f.open / "y.log"));

    // Ended by the second list's report, with both lists' outcome: the first failed.
    ASSERT_EQ(run.screen->dones.size(), 1u);
    const Done& d = run.screen->dones[0];
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.errorFiles, std::vector<std::string>{a});
    EXPECT_EQ(d.number, 2 + 2);
    EXPECT_EQ(d.size, 30 + 300);
    // Warden's items reach the screen with the sizes the tree gave them.
    bool sawB = false;
    for (const auto& [text, size] : run.screen->progresses)
        if (text == url(f.root / "/private/var/log/locked/b.log")) sawB = size == 100;
    EXPECT_TRUE(sawB);

    // The failed file is still on disk and stays in the results; the rest left.
    const auto& cats = *table()[2].categories;
    ASSERT_EQ(cats[0].files.size(), 1u);
    EXPECT_EQ(cats[0].files[0], f.lockedA);
    EXPECT_EQ(cats[0].size, 4096);
    EXPECT_TRUE(cats[1].files.empty());
    EXPECT_TRUE(cats[2].files.empty());
}

TEST(ModuleCleanServiceTest, WardenThatCannotBeInstalledEndsTheCleanOnce) {
    LockedFixture f;
    ScriptedWarden warden([](std::size_t, const std::vector<std::string>&) { return Answer{{}, "1021"}; });
    CleanRun run;
    {
        unprivileged::Scope user;
        run.start(2);
    }
    // Nothing more comes: the second list is never sent, so the user is asked for the
    // administrator's password once and hears of the failure once.
    MainQueue::drainUntil([&] { return run.screen->installErrors.size() > 1; },
                          std::chrono::milliseconds(300));
    EXPECT_EQ(warden.lists().size(), 1u);
    ASSERT_EQ(run.screen->installErrors.size(), 1u);
    EXPECT_TRUE(run.screen->dones.empty());
    const auto& e = run.screen->installErrors[0];
    EXPECT_EQ(e.message, "The user canceled a prompt for authorization");
    EXPECT_EQ(e.number, 2);
    EXPECT_EQ(e.size, 30);
    const auto& cats = *table()[2].categories;
    ASSERT_EQ(cats[0].files.size(), 1u);
    EXPECT_EQ(cats[0].files[0], f.lockedA);
    EXPECT_EQ(f.lockedA->checked, 1);
    EXPECT_TRUE(cats[1].files.empty());
    ASSERT_EQ(cats[2].files.size(), 2u);
    EXPECT_EQ(findexes(cats[2].files), (std::vector<std::int64_t>{0, 1}));
    EXPECT_FALSE(ModuleCleanService::isCleaning(2));
}

namespace {

// A folder this process may read but not change (while Unprivileged), and one it may change.
struct TwoFolders {
    TempRoot root;
    fs::path locked, open;

    TwoFolders() {
        table();
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        locked = root.makeFolder("/Library/Caches/locked");
        open = root.makeFolder("/Users/u/Library/Caches");
        fs::permissions(open, fs::perms::all);
    }
    // Call once the locked folder's contents are in place.
    void lock() const {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    ~TwoFolders() { fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add); }
};

std::vector<std::string> urlsOf(const std::vector<std::shared_ptr<FolderInfo>>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r->url.absoluteString());
    return out;
}

} // namespace

// A name that is not UTF-8 and a link whose target is gone are items like any other: what cannot
// be removed here goes to Warden, and what Warden fails stays in the results.
TEST(ModuleCleanServiceTest, UndeletableItemsAreLookedAtAsTheyAreOnDisk) {
    TwoFolders f;
    const fs::path latin1 = f.root.writeFile("/Library/Caches/locked/caf\xe9.log", 12);
    const fs::path link = f.locked / "dangling";
    fs::create_symlink(f.root / "/nowhere", link);
    f.lock();
    auto nameRow = fileRow(0, latin1, 1);
    auto linkRow = fileRow(1, link, 1);
    setCategories(2, {category(1, {nameRow, linkRow})});
    ScriptedWarden warden([](std::size_t, const std::vector<std::string>& urls) { return Answer{urls}; });
    CleanRun run;
    {
        unprivileged::Scope user;
        run.start(2);
    }
    const auto lists = warden.lists();
    ASSERT_EQ(lists.size(), 1u);
    auto sent = lists[0];
    std::sort(sent.begin(), sent.end());
    auto expected = urlsOf({nameRow, linkRow});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(run.screen->dones.size(), 1u);
    EXPECT_FALSE(run.screen->dones[0].result);
    EXPECT_EQ(run.screen->dones[0].errorFiles.size(), 2u);
    EXPECT_EQ(run.screen->dones[0].number, 0);
    EXPECT_EQ(table()[2].categories->at(0).files.size(), 2u);
}

// Warden reports an item failed that is gone by the end (removed meanwhile by someone else): it
// was removed all the same, so it leaves the results, counted by no one.
TEST(ModuleCleanServiceTest, WhatWardenFailsButIsGoneByTheEndCountsAsRemoved) {
    TwoFolders f;
    const fs::path vanishing = f.root.writeFile("/Library/Caches/locked/vanishing.cache", 700);
    const fs::path stays = f.root.writeFile("/Library/Caches/locked/stays.cache", 70);
    f.lock();
    auto vanishingRow = fileRow(0, vanishing, 1);
    auto staysRow = fileRow(1, stays, 1);
    setCategories(2, {category(1, {vanishingRow, staysRow})});
    auto rootAgain = std::make_shared<Gate>();
    ScriptedWarden warden([&](std::size_t, const std::vector<std::string>& urls) {
        Answer failed{urls};
        failed.before = [rootAgain, vanishing] {
            rootAgain->wait();
            fs::remove(vanishing);
        };
        return failed;
    });
    OpenOnExit guard{rootAgain};
    CleanRun run;
    {
        unprivileged::Scope user;
        ModuleCleanService::cleanModule(2, run.screen);
        // The loop is done; Warden's answer waits until root may remove the file.
        ASSERT_TRUE(MainQueue::drainUntil(
            [&] { return !run.screen->percents.empty() && run.screen->percents.back() == 1.0f; }));
    }
    rootAgain->open();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return run.screen->ended(); }));
    MainQueue::drain();
    ASSERT_EQ(run.screen->dones.size(), 1u);
    EXPECT_FALSE(run.screen->dones[0].result);
    EXPECT_EQ(run.screen->dones[0].errorFiles, std::vector<std::string>{url(stays)});
    EXPECT_EQ(run.screen->dones[0].number, 0);
    EXPECT_EQ(run.screen->dones[0].size, 0);
    const auto& rows = table()[2].categories->at(0).files;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], staysRow);
}

// A request lost on its way (Warden or Courier gone) ends with every item it was given reported
// failed; what Warden had already reported processed was removed all the same.
TEST(ModuleCleanServiceTest, ALostRequestCountsWhatWasReportedProcessed) {
    TwoFolders f;
    const fs::path a = f.root.writeFile("/Library/Caches/locked/a.cache", 100);
    const fs::path b = f.root.writeFile("/Library/Caches/locked/b.cache", 200);
    const fs::path half = f.root.writeFile("/Library/Caches/locked/half/left.cache", 400).parent_path();
    f.lock();
    auto halfRow = fileRow(2, half, 1);
    halfRow->size = 800;
    setCategories(2, {category(1, {fileRow(0, a, 1), fileRow(1, b, 1), halfRow})});
    ScriptedWarden warden([&](std::size_t, const std::vector<std::string>& urls) {
        Answer lost{urls};
        lost.processed = std::vector<std::string>{url(a), url(b)};
        return lost;
    });
    CleanRun run;
    {
        unprivileged::Scope user;
        run.start(2);
    }
    ASSERT_EQ(run.screen->dones.size(), 1u);
    const Done& d = run.screen->dones[0];
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.errorFiles, std::vector<std::string>{url(half)});
    EXPECT_EQ(d.number, 2);
    EXPECT_EQ(d.size, 300);
    const auto& rows = table()[2].categories->at(0).files;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], halfRow);
}

// The clean removes what was ticked when it started; ticks changed while it runs (Back stays
// enabled) reach neither the disk nor the books.
TEST(ModuleCleanServiceTest, TicksChangedWhileTheCleanRunsDoNotReachIt) {
    TwoFolders f;
    const fs::path stuck = f.root.writeFile("/Library/Caches/locked/stuck.cache", 5);
    f.lock();
    const fs::path wasTicked = f.root.writeFile("/Users/u/Library/Caches/was-ticked.cache", 30);
    const fs::path wasNot = f.root.writeFile("/Users/u/Library/Caches/was-not.cache", 40);
    auto tickedRow = fileRow(0, wasTicked, 1);
    auto untickedRow = fileRow(1, wasNot, 0);
    setCategories(2, {category(1, {fileRow(0, stuck, 1)}), category(-1, {tickedRow, untickedRow})});
    std::promise<void> handedOver;
    auto ticksChanged = std::make_shared<Gate>();
    // The first list holds the loop's hand-off back until the user has changed the ticks.
    ScriptedWarden warden([&](std::size_t list, const std::vector<std::string>&) {
        if (list == 0) {
            handedOver.set_value();
            ticksChanged->wait();
        }
        return Answer{};
    });
    OpenOnExit guard{ticksChanged};
    CleanRun run;
    {
        unprivileged::Scope user;
        ModuleCleanService::cleanModule(2, run.screen);
        ASSERT_EQ(handedOver.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        tickedRow->checked = 0;
        untickedRow->checked = 1;
        ticksChanged->open();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return run.screen->ended(); }));
    }
    MainQueue::drain();
    EXPECT_FALSE(fs::exists(wasTicked));
    EXPECT_TRUE(fs::exists(wasNot));
    ASSERT_EQ(run.screen->dones.size(), 1u);
    EXPECT_EQ(run.screen->dones[0].number, 2);
    EXPECT_EQ(run.screen->dones[0].size, 35);
    const auto& rows = table()[2].categories->at(1).files;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], untickedRow);
}

// However the last categories are set, the share done ends at 1 and never goes back.
TEST(ModuleCleanServiceTest, PercentReachesOneWhenTheLastCategoriesAddNothing) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> states; // of categories of two ticked rows each; -2 for no rows
    };
    const Case cases[] = {
        {"last category off", {1, 0}},
        {"last category empty", {1, -2}},
        {"last two off and empty", {1, 0, -2}},
        {"every category off", {0, 0}},
    };
    for (const auto& c : cases) {
        TempRoot root;
        table();
        std::vector<Category> categories;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            if (c.states[i] == -2) {
                categories.push_back(category(1, {}));
                continue;
            }
            std::vector<std::shared_ptr<FolderInfo>> rows;
            for (int r = 0; r < 2; ++r)
                rows.push_back(
                    fileRow(r, root.writeFile("/c" + std::to_string(i) + "/" + std::to_string(r), 3), 1));
            categories.push_back(category(c.states[i], rows));
        }
        setCategories(2, categories);
        CleanRun run;
        run.start(2);
        ASSERT_FALSE(run.screen->percents.empty()) << c.name;
        EXPECT_EQ(run.screen->percents.back(), 1.0f) << c.name;
        EXPECT_TRUE(std::is_sorted(run.screen->percents.begin(), run.screen->percents.end())) << c.name;
    }
}

TEST(ModuleCleanServiceTest, AFileListedInTwoCategoriesGoesToWardenOnceAndCountsOnce) {
    struct Case {
        const char* what;
        bool wardenFails;
    };
    for (const Case c : {Case{"Warden removes it", false}, Case{"Warden fails it", true}}) {
        SCOPED_TRACE(c.what);
        LockedFixture f;
        // lockedA is listed again, ticked, in the third category.
        auto twin = fileRow(2, f.root / "/private/var/log/locked/a.log", 1);
        (*table()[2].categories)[2].files.push_back(twin);
        const std::string a = url(f.root / "/private/var/log/locked/a.log");
        ScriptedWarden warden([&](std::size_t, const std::vector<std::string>& urls) {
            Answer answer;
            for (const auto& u : urls)
                if (c.wardenFails && u == a) answer.failed.push_back(u);
            return answer;
        });
        CleanRun run;
        {
            unprivileged::Scope user;
            run.start(2);
        }
        std::size_t sent = 0;
        for (const auto& list : warden.lists())
            sent += static_cast<std::size_t>(std::count(list.begin(), list.end(), a));
        EXPECT_EQ(sent, 1u);
        ASSERT_EQ(run.screen->dones.size(), 1u);
        const Done& d = run.screen->dones[0];
        // x.log and y.log here, b.log and c.log by Warden, and a.log once unless it failed.
        EXPECT_EQ(d.number, c.wardenFails ? 4 : 5);
        EXPECT_EQ(d.size, c.wardenFails ? 330 : 330 + 4096);
        EXPECT_EQ(d.errorFiles, c.wardenFails ? std::vector<std::string>{a} : std::vector<std::string>{});
        // Both rows stay while Warden could not remove the file, and both leave once it has.
        const auto& cats = *table()[2].categories;
        EXPECT_EQ(cats[0].files.size(), c.wardenFails ? 1u : 0u);
        EXPECT_EQ(cats[2].files.size(), c.wardenFails ? 1u : 0u);
    }
}

TEST(ModuleCleanServiceTest, AnUntickedRowOfAFileRemovedUnderAnotherRowLeavesTheResults) {
    TempRoot root;
    table();
    const fs::path shared = root.writeFile("/Users/u/Movies/trip.mov", 50);
    const fs::path other = root.writeFile("/Users/u/Documents/old.txt", 7);
    auto ticked = fileRow(0, shared, 1);
    auto copy = fileRow(0, shared, 0);
    auto kept = fileRow(1, other, 0);
    setCategories(2, {category(1, {ticked}), category(0, {copy, kept})});
    CleanRun run;
    run.start(2);
    EXPECT_FALSE(fs::exists(shared));
    ASSERT_EQ(run.screen->dones.size(), 1u);
    EXPECT_EQ(run.screen->dones[0].number, 1);
    EXPECT_EQ(run.screen->dones[0].size, 50);
    const auto& cats = *table()[2].categories;
    EXPECT_TRUE(cats[0].files.empty());
    ASSERT_EQ(cats[1].files.size(), 1u);
    EXPECT_EQ(cats[1].files[0], kept);
    EXPECT_EQ(kept->findex, 0);
    EXPECT_EQ(cats[1].size, 7);
}

// A folder and a file in it, ticked in two categories: whichever comes first in the clean's order
// removes the file, as one item after another would, although folders are emptied at once.
TEST(ModuleCleanServiceTest, AFolderAndAFileInItGoInTheCleansOrder) {
    struct Case {
        const char* name;
        bool folderFirst;
        std::int64_t number;
        std::vector<std::int64_t> progressSizes;
    };
    const Case cases[] = {
        {"folder first: the file is found gone", true, 1, {500, 0}},
        {"file first: both are removed", false, 2, {100, 500}},
    };
    for (const auto& c : cases) {
        TempRoot root;
        table();
        const fs::path folder = root.makeFolder("/Users/u/Library/Caches/app");
        const fs::path inside = root.writeFile("/Users/u/Library/Caches/app/inside.cache", 100);
        auto folderRow = fileRow(0, folder, 1);
        folderRow->size = 500;
        folderRow->isFolder = true;
        auto fileRowNode = fileRow(0, inside, 1);
        auto first = category(1, {c.folderFirst ? folderRow : fileRowNode});
        auto second = category(1, {c.folderFirst ? fileRowNode : folderRow});
        setCategories(2, {first, second});
        CleanRun run;
        run.start(2);
        EXPECT_FALSE(fs::exists(folder)) << c.name;
        ASSERT_EQ(run.screen->dones.size(), 1u) << c.name;
        EXPECT_EQ(run.screen->dones[0].number, c.number) << c.name;
        std::vector<std::int64_t> sizes;
        for (const auto& [text, size] : run.screen->progresses)
            sizes.push_back(size);
        EXPECT_EQ(sizes, c.progressSizes) << c.name;
    }
}

// Whoever hands them in, the engine leaves alone an item without a whole path and one that is or
// holds the home folder or the root seam's folder: each stays on disk and in the results, goes to
// no Warden, and the end names it as not removed. The clean is started from a working folder of
// its own, as the application may be, with a ticked row made from the empty path there.
TEST(ModuleCleanServiceTest, TheCleanLeavesAloneWhatHasNoWholePathOrHoldsTheHome) {
    TempRoot root;
    table();
    const fs::path work = root.makeFolder("/work");
    const fs::path workKeep = root.writeFile("/work/Library/keep", 5);
    const fs::path home = root.home();
    fs::create_directories(home / "Library");
    const fs::path homeKeep = home / "Library" / "keep";
    std::ofstream(homeKeep) << "kept";
    const fs::path removable = root.writeFile("/Library/Caches/x.cache", 10);

    // From here on the working folder is the temporary one, where the rows are made too.
    const fs::path before = fs::current_path();
    fs::current_path(work);
    // Each row carries the identity a scan gives the item it names, so that only the guard of
    // whole paths and of the home refuses it.
    Category empty = category(1, {spelledRow(0, work, URL::fileURLWithPath("", true).absoluteString())});
    const std::string homeText = URL::fileURLWithPath(home.string(), true).absoluteString();
    std::vector<std::shared_ptr<FolderInfo>> rows = {
        spelledRow(0, work / "Library", "file:Library"),
        spelledRow(1, home, homeText),
        spelledRow(2, home, homeText + "/"),
        spelledRow(3, root.path(), URL::fileURLWithPath(root.path().string(), true).absoluteString()),
        spelledRow(4, home, homeText + "Library/.."),
        fileRow(5, removable, 1),
    };
    setCategories(6, {empty, category(1, rows)});
    // The home folder's second spelling is the same item: named once.
    std::vector<std::string> refused = {empty.files[0]->url.absoluteString()};
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (i != 2) refused.push_back(rows[i]->url.absoluteString());

    ScriptedWarden warden([](std::size_t, const std::vector<std::string>&) { return Answer{}; });
    CleanRun run;
    run.start(6);
    fs::current_path(before);

    EXPECT_TRUE(fs::exists(workKeep));
    EXPECT_TRUE(fs::exists(homeKeep));
    EXPECT_FALSE(fs::exists(removable));
    EXPECT_TRUE(warden.lists().empty());
    ASSERT_EQ(run.screen->dones.size(), 1u);
    const Done& d = run.screen->dones[0];
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.errorFiles, refused);
    EXPECT_EQ(d.number, 1);
    EXPECT_EQ(d.size, 10);
    const auto& cats = *table()[6].categories;
    EXPECT_EQ(cats[0].files.size(), 1u);
    ASSERT_EQ(cats[1].files.size(), rows.size() - 1);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_EQ(cats[1].files[i], rows[i]) << i;
}

// A row that no listing made tells nothing of what stands at its name now: the clean leaves it,
// at Warden too, and names it as not removed, while a listed row beside it goes.
TEST(ModuleCleanServiceTest, ARowWithoutAListedIdentityIsNeverRemoved) {
    TempRoot root;
    table();
    const fs::path letter = root.writeFile("/Users/u/Library/Caches/letter.txt", 20);
    const fs::path folder = root.makeFolder("/Users/u/Library/Caches/com.acme.x");
    root.writeFile("/Users/u/Library/Caches/com.acme.x/mine.txt", 5);
    const fs::path mixed = root.makeFolder("/Users/u/Library/Caches/mixed");
    const fs::path inside = root.writeFile("/Users/u/Library/Caches/mixed/inside.txt", 3);
    const fs::path listed = root.writeFile("/Users/u/Library/Caches/listed.cache", 7);
    std::vector<std::shared_ptr<FolderInfo>> rows = {
        node(0, 20, 1, {}, url(letter)),
        node(1, 5, 1, {}, url(folder) + "/"),
        fileRow(2, mixed, -1, {node(0, 3, 1, {}, url(inside))}),
        node(3, 9, 1, {}, url(root / "/Users/u/Library/Caches/never-there")),
        fileRow(4, listed, 1),
    };
    setCategories(2, {category(-1, rows)});

    ScriptedWarden warden([](std::size_t, const std::vector<std::string>&) { return Answer{}; });
    CleanRun run;
    run.start(2);
    EXPECT_TRUE(fs::exists(letter));
    EXPECT_TRUE(fs::exists(folder / "mine.txt"));
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_FALSE(fs::exists(listed));
    EXPECT_TRUE(warden.lists().empty());
    ASSERT_EQ(run.screen->dones.size(), 1u);
    const Done& d = run.screen->dones[0];
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.errorFiles,
              (std::vector<std::string>{rows[0]->url.absoluteString(), rows[1]->url.absoluteString(),
                                        rows[2]->children[0]->url.absoluteString()}));
    EXPECT_EQ(d.number, 1);
    EXPECT_EQ(d.size, 7);
    const auto& files = (*table()[2].categories)[0].files;
    EXPECT_EQ(files, (std::vector<std::shared_ptr<FolderInfo>>{rows[0], rows[1], rows[2]}))
        << "what stays on disk stays in the results; what names nothing leaves";
}

// Every module's scan of the sample home lists each file and folder row it offers with the
// item's identity, so that no clean finds a row it must refuse; a browser's store records name no
// file.
TEST(ModuleCleanServiceTest, EveryScanOfTheSampleHomeListsItsFileRowsWithTheirIdentity) {
    TempRoot root;
    SampleHome::make(root.path());
    shippedTable();
    const std::map<std::int64_t, std::string> modules = {
        {2, "Junk File"}, {3, "Clutter"},   {4, "LargeAndOld File"}, {6, "Duplicate"},
        {7, "Similar"},   {8, "Uninstall"}, {10, "Extensions"},      {11, "Privacy"}};
    for (const auto& [position, name] : modules) {
        auto scan = SystemStatusService::moduleScan(position);
        ASSERT_TRUE(scan) << name;
        auto ended = std::make_shared<std::atomic<bool>>(false);
        DispatchQueue::global().async([scan, ended] {
            scan([](const std::string&, std::int64_t) {}, [](float) {}, [ended] { *ended = true; });
        });
        ASSERT_TRUE(MainQueue::drainUntil([ended] { return ended->load(); }, std::chrono::seconds(120)))
            << name;
        MainQueue::drain();
    }
    std::map<std::string, std::size_t> rows;
    std::vector<std::string> unlisted;
    std::function<void(const std::string&, const FolderInfo::NodeList&)> walk =
        [&](const std::string& name, const FolderInfo::NodeList& nodes) {
            for (const auto& n : nodes) {
                if (n->url.isFileURL() && !n->url.path().empty()) {
                    ++rows[name];
                    if (n->listedType == ItemStamp::Type::none)
                        unlisted.push_back(name + ": " + n->url.absoluteString());
                }
                walk(name, n->children);
            }
        };
    for (const auto& [position, name] : modules)
        if (const auto& categories = table()[static_cast<std::size_t>(position)].categories)
            for (const Category& category : *categories)
                walk(name, category.files);
    for (const char* name : {"Junk File", "LargeAndOld File", "Uninstall", "Privacy"})
        EXPECT_GT(rows[name], 0u) << name << " offers files of the sample home";
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// A clean re-sums what it pruned by the module's own rule: a duplicate group still weighs one
// copy, a similar group the photos after its first, any other category every row.
TEST(ModuleCleanServiceTest, TheReSumAfterACleanKeepsTheModulesOwnSizeRule) {
    TempRoot root;
    table();
    struct Case {
        std::int64_t module;
        std::int64_t sizeAfter;
    };
    const Case cases[] = {{6, 100}, {7, 100}, {2, 200}};
    for (const auto& c : cases) {
        const std::string folder = "/m" + std::to_string(c.module) + "/";
        std::vector<std::shared_ptr<FolderInfo>> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back(fileRow(i, root.writeFile(folder + std::to_string(i), 100), i == 2 ? 1 : 0));
        // Two unticked copies and a ticked one; a group nothing left is weighed by the same rule.
        Category group = category(-1, rows);
        Category untouched = category(0, {fileRow(0, root.writeFile(folder + "u0", 100), 0),
                                          fileRow(1, root.writeFile(folder + "u1", 100), 0)});
        untouched.size = 100 * 2;
        setCategories(c.module, {group, untouched});
        CleanRun run;
        run.start(c.module);
        const auto& cats = *table()[static_cast<std::size_t>(c.module)].categories;
        ASSERT_EQ(cats[0].files.size(), 2u) << c.module;
        EXPECT_EQ(cats[0].size, c.sizeAfter) << c.module;
        EXPECT_EQ(cats[1].size, c.sizeAfter) << c.module;
    }
}

// A category ticked before a scan gets new, unticked rows from it: its box follows them, so it
// never reads ticked over nothing selected. Both ends of a scan do it.
TEST(ModuleCleanServiceTest, AScansEndSetsEachCategorysBoxFromItsRows) {
    table();
    auto rowsTicked = [](std::vector<std::int64_t> ticks) {
        std::vector<std::shared_ptr<FolderInfo>> rows;
        for (std::int64_t t : ticks)
            rows.push_back(node(static_cast<std::int64_t>(rows.size()), 1, t));
        return rows;
    };
    const std::vector<Category> rescanned = {category(1, rowsTicked({0, 0})), category(1, {}),
                                             category(0, rowsTicked({1, 0})),
                                             category(-1, rowsTicked({1, 1}))};
    const std::vector<std::int64_t> states = {0, 0, -1, 1};

    setCategories(2, {});
    ASSERT_TRUE(ModuleCleanService::beginScan(2));
    bool done = false;
    ModuleCleanService::endScan(2, rescanned, [&] { done = true; });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return done; }));
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(table()[2].categories->at(i).state, states[i]) << i;

    setCategories(4, rescanned);
    ASSERT_TRUE(ModuleCleanService::beginScan(4));
    ModuleCleanService::endScan(4);
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(table()[4].categories->at(i).state, states[i]) << i;
}

// A cache folder of thousands of files among many small rows: its share of the bar moves as its
// files go, well before the folder is gone and its row recorded, and the bar never goes back.
// Told apart by the values: the folder is the first row, so every report below its row's step is
// a live one.
TEST(ModuleCleanServiceTest, TheBarMovesWithTheFilesRemovedInsideALargeFolder) {
    TempRoot root;
    table();
    constexpr int kRows = 43;
    constexpr int kFiles = 3000;
    const fs::path big = root.makeFolder("/Users/u/Library/Caches/com.big");
    for (int f = 0; f < kFiles; ++f)
        root.writeFile("/Users/u/Library/Caches/com.big/f" + std::to_string(f), 1);
    std::vector<std::shared_ptr<FolderInfo>> rows{fileRow(0, big, 1)};
    // As the cache scan lists it: a folder and the entries below it.
    rows[0]->isFolder = true;
    rows[0]->entries = kFiles;
    for (int i = 1; i < kRows; ++i)
        rows.push_back(
            fileRow(i, root.writeFile("/Users/u/Library/Caches/small" + std::to_string(i), 10), 1));
    setCategories(2, {category(1, rows)});
    CleanRun run;
    run.start(2);

    EXPECT_FALSE(fs::exists(big));
    const std::vector<float>& percents = run.screen->percents;
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FLOAT_EQ(percents.back(), 1.0f);
    const double folderStep = (1.0 + kFiles) / (1.0 + kFiles + kRows - 1);
    const auto inBetween = std::count_if(percents.begin(), percents.end(),
                                         [&](float p) { return p > 0 && p < folderStep - 1e-4; });
    EXPECT_GE(inBetween, kFiles / 256 - 1);
}

// Duplicates and Similar Photos both list IMG.jpg and IMG copy.jpg; the user keeps the first in
// one and the second in the other, and starts the second clean while the first waits for Warden
// to take IMG copy.jpg, which it may not remove itself. The second clean leaves the copy the first
// keeps, and names it among what it did not remove: one copy is left, whichever module cleans first.
TEST(ModuleCleanServiceTest, ACleanLeavesTheCopyARunningCleanKeeps) {
    struct Case {
        const char* what;
        std::int64_t first, second;
    };
    const Case cases[] = {
        {"Similar Photos while Duplicates runs", DuplicateService::moduleIndex, SimilarService::moduleIndex},
        {"Duplicates while Similar Photos runs", SimilarService::moduleIndex, DuplicateService::moduleIndex},
    };
    const auto clean = [](std::int64_t module, std::shared_ptr<CleanProtocol> screen) {
        return module == DuplicateService::moduleIndex ? DuplicateService::cleanDuplicate(std::move(screen))
                                                       : SimilarService::cleanSimilar(std::move(screen));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoFolders f;
        const fs::path img = f.root.writeFile("/Users/u/Library/Caches/IMG.jpg", "same shot");
        const fs::path copy = f.root.writeFile("/Library/Caches/locked/IMG copy.jpg", "same shot");
        f.lock();
        setCategories(c.first, {category(-1, {fileRow(0, img, 0), fileRow(1, copy, 1)})});
        setCategories(c.second, {category(-1, {fileRow(0, img, 1), fileRow(1, copy, 0)})});
        std::promise<void> handedOver;
        auto secondEnded = std::make_shared<Gate>();
        ScriptedWarden warden([&](std::size_t list, const std::vector<std::string>&) {
            Answer answer;
            if (list != 0) return answer;
            handedOver.set_value();
            secondEnded->wait();
            answer.before = [copy] { fs::remove(copy); };
            return answer;
        });
        OpenOnExit guard{secondEnded};
        auto firstScreen = std::make_shared<RecordingScreen>();
        auto secondScreen = std::make_shared<RecordingScreen>();
        {
            unprivileged::Scope user;
            ASSERT_TRUE(clean(c.first, firstScreen));
            ASSERT_EQ(handedOver.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
            ASSERT_TRUE(clean(c.second, secondScreen));
            ASSERT_TRUE(MainQueue::drainUntil([&] { return secondScreen->ended(); }));
        }
        // Warden, as root, takes the first clean's copy.
        secondEnded->open();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return firstScreen->ended(); }));
        MainQueue::drain();
        EXPECT_TRUE(fs::exists(img));
        EXPECT_FALSE(fs::exists(copy));
        ASSERT_EQ(secondScreen->dones.size(), 1u);
        EXPECT_EQ(secondScreen->dones[0].errorFiles, std::vector<std::string>{url(img)});
        EXPECT_EQ(secondScreen->dones[0].number, 0);
        ASSERT_EQ(firstScreen->dones.size(), 1u);
        EXPECT_EQ(firstScreen->dones[0].number, 1);
        EXPECT_EQ(warden.lists(), std::vector<std::vector<std::string>>{{url(copy)}});
    }
}

namespace {

bool cleanOf(std::int64_t module, std::shared_ptr<CleanProtocol> screen) {
    switch (module) {
    case DuplicateService::moduleIndex:
        return DuplicateService::cleanDuplicate(std::move(screen));
    case SimilarService::moduleIndex:
        return SimilarService::cleanSimilar(std::move(screen));
    default:
        return LargeAndOldFileService::cleanModule(std::move(screen));
    }
}

// A home that the unprivileged account may change, but for the folders made locked, which it may
// only read: what a clean takes from those waits for Warden.
struct SharedHome {
    TempRoot root;
    std::unique_ptr<BindMount> mount;

    SharedHome() {
        table();
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    }
    fs::path folder(const std::string& macPath, bool locked = false) const {
        const fs::path made = root.makeFolder(macPath);
        fs::permissions(made, locked ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec
                                     : fs::perms::all);
        return made;
    }
};

// Two cleans at once, with no timing: the first runs until it hands its first list to Warden,
// which holds it there while the second runs to its end. Warden, as root, then removes what that
// list and any later one named.
struct CleansAtOnce {
    std::shared_ptr<RecordingScreen> first = std::make_shared<RecordingScreen>();
    std::shared_ptr<RecordingScreen> second = std::make_shared<RecordingScreen>();
    std::vector<std::vector<std::string>> lists;

    void run(std::int64_t firstModule, std::int64_t secondModule) {
        std::promise<void> handedOver;
        auto secondEnded = std::make_shared<Gate>();
        auto later = std::make_shared<std::vector<std::string>>(); // on Warden's queue only
        const auto removeAll = [](const std::vector<std::string>& urls) {
            for (const std::string& text : urls) {
                std::error_code ec;
                if (auto u = URL::string(text)) fs::remove_all(u->path(), ec);
            }
        };
        ScriptedWarden warden([&, later](std::size_t list, const std::vector<std::string>& urls) {
            Answer answer;
            if (list != 0) {
                answer.before = [later, urls] { later->insert(later->end(), urls.begin(), urls.end()); };
                return answer;
            }
            handedOver.set_value();
            secondEnded->wait();
            answer.before = [later, urls, removeAll] {
                removeAll(urls);
                removeAll(*later);
            };
            return answer;
        });
        OpenOnExit guard{secondEnded};
        {
            unprivileged::Scope user;
            ASSERT_TRUE(cleanOf(firstModule, first));
            ASSERT_EQ(handedOver.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
            ASSERT_TRUE(cleanOf(secondModule, second));
            ASSERT_TRUE(MainQueue::drainUntil([&] { return second->ended(); }));
        }
        secondEnded->open();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return first->ended(); }));
        MainQueue::drain();
        lists = warden.lists();
    }
};

} // namespace

// A clean started while another runs holds back what would leave a group of the other without
// the copy it keeps, and what would take a copy it keeps itself while the other takes the rest.
// Taking means by identity, whatever the path says, and a folder taken takes what lies in it.
// Each held item is named among what the second clean did not remove; the rest of both goes.
TEST(ModuleCleanServiceTest, TwoCleansAtOnceLeaveACopyOfEveryGroup) {
    if (!mountnamespace::enter()) return;
    constexpr std::int64_t lao = LargeAndOldFileService::moduleIndex;
    constexpr std::int64_t dup = DuplicateService::moduleIndex;
    constexpr std::int64_t sim = SimilarService::moduleIndex;
    struct Expect {
        std::vector<fs::path> left, gone;
        std::vector<std::string> held; // the second clean's items left in place
        std::string skip;              // why the case could not be laid out
    };
    struct Case {
        const char* what;
        std::int64_t first, second;
        std::function<Expect(SharedHome&)> lay;
    };
    // Duplicates keeps IMG.jpg of ~/Pictures/Trip, and Similar Photos IMG copy.jpg of ~/Trip, the
    // same folder seen through a link or a second mount.
    const auto trip = [&](bool mounted, bool duplicatesFirst) {
        return [=](SharedHome& home) {
            const fs::path pictures = home.folder("/Users/u/Pictures/Trip", true);
            const fs::path img = home.root.writeFile("/Users/u/Pictures/Trip/IMG.jpg", "the shot");
            const fs::path copy = home.root.writeFile("/Users/u/Pictures/Trip/IMG copy.jpg", "the shot");
            const fs::path seen = home.root / "/Users/u/Trip";
            Expect e;
            if (mounted) {
                fs::create_directories(seen);
                home.mount = std::make_unique<BindMount>(pictures, seen);
                if (!home.mount->failure().empty()) return Expect{{}, {}, {}, home.mount->failure()};
            } else {
                fs::create_directory_symlink(pictures, seen);
            }
            setCategories(dup, {category(-1, {fileRow(0, img, 0), fileRow(1, copy, 1)})});
            setCategories(
                sim, {category(-1, {fileRow(0, seen / "IMG copy.jpg", 0), fileRow(1, seen / "IMG.jpg", 1)})});
            if (duplicatesFirst) return Expect{{img}, {copy}, {url(seen / "IMG.jpg")}, {}};
            return Expect{{copy}, {img}, {url(copy)}, {}};
        };
    };
    const Case cases[] = {
        {"Duplicates started while Large & Old takes the copy it keeps", lao, dup,
         [](SharedHome& home) {
             home.folder("/Users/u/Movies", true);
             home.folder("/Users/u/Documents");
             const fs::path big = home.root.writeFile("/Users/u/Movies/big.iso", "disk image");
             const fs::path copy = home.root.writeFile("/Users/u/Documents/big copy.iso", "disk image");
             const fs::path notes = home.root.writeFile("/Users/u/Documents/notes.txt", "notes");
             const fs::path again = home.root.writeFile("/Users/u/Documents/notes again.txt", "notes");
             setCategories(lao, {category(1, {fileRow(0, big, 1)})});
             setCategories(dup, {category(-1, {fileRow(0, big, 0), fileRow(1, copy, 1)}),
                                 category(-1, {fileRow(0, notes, 0), fileRow(1, again, 1)})});
             return Expect{{copy, notes}, {big, again}, {url(copy)}, {}};
         }},
        {"Large & Old started while Duplicates keeps a photo in a folder it lists", dup, lao,
         [](SharedHome& home) {
             home.folder("/Users/u/Pictures");
             home.folder("/Users/u/Desktop", true);
             const fs::path zip = home.folder("/Users/u/Pictures/Trip 2019.zip");
             const fs::path photo =
                 home.root.writeFile("/Users/u/Pictures/Trip 2019.zip/IMG_0001.jpg", "beach");
             const fs::path copy = home.root.writeFile("/Users/u/Desktop/IMG_0001.jpg", "beach");
             const fs::path old = home.folder("/Users/u/Pictures/Old 2018.zip");
             home.root.writeFile("/Users/u/Pictures/Old 2018.zip/IMG_0002.jpg", "hill");
             setCategories(dup, {category(-1, {fileRow(0, photo, 0), fileRow(1, copy, 1)})});
             auto zipRow = fileRow(0, zip, 1);
             auto oldRow = fileRow(1, old, 1);
             zipRow->isFolder = oldRow->isFolder = true;
             setCategories(lao, {category(1, {zipRow, oldRow})});
             return Expect{{zip, photo}, {copy, old}, {url(zip)}, {}};
         }},
        {"Similar Photos on a link started while Duplicates runs", dup, sim, trip(false, true)},
        {"Duplicates started while Similar Photos runs on a link", sim, dup, trip(false, false)},
        {"Similar Photos on a second mount started while Duplicates runs", dup, sim, trip(true, true)},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedHome home;
        const Expect expect = c.lay(home);
        if (!expect.skip.empty()) {
            skipped += std::string(c.what) + ": " + expect.skip + "\n";
            continue;
        }
        CleansAtOnce run;
        run.run(c.first, c.second);
        for (const fs::path& p : expect.left)
            EXPECT_TRUE(fs::exists(p)) << p;
        for (const fs::path& p : expect.gone)
            EXPECT_FALSE(fs::exists(p)) << p;
        ASSERT_EQ(run.second->dones.size(), 1u);
        EXPECT_FALSE(run.second->dones[0].result);
        EXPECT_EQ(run.second->dones[0].errorFiles, expect.held);
        ASSERT_EQ(run.first->dones.size(), 1u);
        EXPECT_TRUE(run.first->dones[0].result);
        // Only the first clean's list reached Warden.
        EXPECT_EQ(run.lists.size(), 1u);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A lone clean of groups: the copy kept of a duplicate must be unchanged, content and status, for
// the others to go; a look-alike's keeper must still be the photo listed with the size and date
// the scan saw, so a change of its mode alone leaves the clean as it was.
TEST(ModuleCleanServiceTest, AGroupsKeeperIsJudgedByWhatItsModuleKeeps) {
    using After = KeeperChange;
    struct Case {
        const char* what;
        std::int64_t module;
        After after;
        bool tickedGoes;
    };
    const Case cases[] = {
        {"a look-alike's keeper whose mode changed", SimilarService::moduleIndex, After::modeChanged, true},
        {"a look-alike's keeper edited in place", SimilarService::moduleIndex, After::editedInPlace, false},
        {"a look-alike's keeper made again under its name", SimilarService::moduleIndex, After::madeAgain,
         false},
        {"a look-alike's keeper removed", SimilarService::moduleIndex, After::removed, false},
        {"a duplicate's keeper whose mode changed", DuplicateService::moduleIndex, After::modeChanged, false},
        {"a duplicate's keeper edited in place", DuplicateService::moduleIndex, After::editedInPlace, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        table();
        const fs::path kept = root.writeFile("/Users/u/Pictures/beach.jpg", "the beach");
        const fs::path ticked = root.writeFile("/Users/u/Pictures/beach-2.jpg", "the beach again");
        setCategories(c.module, {category(-1, {fileRow(0, kept, 0), fileRow(1, ticked, 1)})});
        changeKeeper(kept, c.after);
        auto screen = std::make_shared<RecordingScreen>();
        ASSERT_TRUE(cleanOf(c.module, screen));
        ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
        MainQueue::drain();
        EXPECT_EQ(fs::exists(ticked), !c.tickedGoes);
        ASSERT_EQ(screen->dones.size(), 1u);
        EXPECT_EQ(screen->dones[0].result, c.tickedGoes);
        EXPECT_EQ(screen->dones[0].number, c.tickedGoes ? 1 : 0);
        const std::vector<std::vector<std::string>> changes =
            c.tickedGoes ? std::vector<std::vector<std::string>>{}
                         : std::vector<std::vector<std::string>>{{url(ticked)}};
        EXPECT_EQ(screen->changes, changes);
    }
}

// A look-alike's keeper that another picture was copied over in place, as cp writes it, is the
// same file but no longer the shot: the ticked look-alike stays, named among what changed.
TEST(ModuleCleanServiceTest, ALookalikeStaysWhenAnotherPictureWasCopiedIntoItsKeeper) {
    TempRoot root;
    table();
    const fs::path kept = root.writeFile("/Users/u/Pictures/beach.jpg", "the beach");
    const fs::path ticked = root.writeFile("/Users/u/Pictures/beach-2.jpg", "the beach again");
    const fs::path other = root.writeFile("/Users/u/Pictures/hill.jpg", "a hill, a picture of its own");
    setCategories(SimilarService::moduleIndex, {category(-1, {fileRow(0, kept, 0), fileRow(1, ticked, 1)})});
    struct stat before {};
    ASSERT_EQ(::stat(kept.c_str(), &before), 0);
    fs::copy_file(other, kept, fs::copy_options::overwrite_existing);
    struct stat after {};
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino) << "written in place";

    auto screen = std::make_shared<RecordingScreen>();
    ASSERT_TRUE(cleanOf(SimilarService::moduleIndex, screen));
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    MainQueue::drain();
    EXPECT_TRUE(fs::exists(ticked));
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result);
    EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{url(ticked)}});
}

namespace {

// One clean of two at once, started on the main thread: whether it has ended, and what it named
// among what it did not remove.
struct StartedClean {
    std::function<bool()> ended;
    std::function<std::vector<std::string>()> named;
};

StartedClean moduleClean(const std::function<bool(std::shared_ptr<CleanProtocol>)>& start) {
    auto screen = std::make_shared<RecordingScreen>();
    EXPECT_TRUE(start(screen));
    return {[screen] { return screen->ended(); },
            [screen] {
                return screen->dones.empty() ? std::vector<std::string>{} : screen->dones[0].errorFiles;
            }};
}

// The Shredder's run as its screen drives it: the module's turn taken, its end settled.
class ShredRun : public CleanProtocol {
public:
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override {}
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override {}
    void installFail(const std::string&) override {}
    void processed(const std::string& url, std::int64_t) override {
        std::lock_guard lock(mutex_);
        processed_.insert(url);
    }
    void finished(bool, const std::vector<std::string>&) override {
        std::set<std::string> processed;
        {
            std::lock_guard lock(mutex_);
            processed = processed_;
        }
        DispatchQueue::main().async([this, processed] {
            ModuleCleanService::endClean(ShredService::moduleIndex);
            left = ShredService::settle(processed).left;
            over = true;
        });
    }
    bool over = false; // main queue
    std::vector<std::string> left;

private:
    std::mutex mutex_;
    std::set<std::string> processed_;
};

StartedClean shredClean() {
    auto run = std::make_shared<ShredRun>();
    EXPECT_TRUE(ModuleCleanService::beginClean(ShredService::moduleIndex));
    ShredService::shredWithDelegate(run);
    return {[run] { return run->over; }, [run] { return run->left; }};
}

void clearShredList() {
    ShredService::shred.clear();
    ShredService::shredFile.clear();
    ShredService::shredDict.clear();
    ShredService::shredFilePathAndSize.clear();
    ShredService::shredFolders.clear();
}

} // namespace

// Every clean that removes files takes part in what running cleans take and keep, as the module
// cleans do: Privacy with the downloaded files it removes, the Shredder with what it was given,
// the uninstaller with an application's leftovers. Duplicates keeps one copy, the other clean
// takes it; whichever starts first, both started at once, one copy stays, and the clean that
// holds back names what it left.
TEST(ModuleCleanServiceTest, EveryCleanThatRemovesFilesLeavesACopyOfEveryGroup) {
    constexpr std::int64_t dup = DuplicateService::moduleIndex;
    enum class Other { privacy, privacyStorage, shredFile, shredFolder, uninstall };
    struct Case {
        const char* what;
        Other other;
        bool duplicatesFirst;
        std::int64_t browser = 0; // Privacy's category: Chrome, Firefox, Safari
    };
    const Case cases[] = {
        {"Duplicates started while Privacy removes the downloaded file it keeps", Other::privacy, false},
        {"Privacy started while Duplicates keeps the downloaded file", Other::privacy, true},
        {"Duplicates started while Privacy removes a file Firefox downloaded", Other::privacy, false, 1},
        {"Privacy started while Duplicates keeps a file Firefox downloaded", Other::privacy, true, 1},
        {"Duplicates started while Privacy removes a file Safari downloaded", Other::privacy, false, 2},
        {"Privacy started while Duplicates keeps a file Safari downloaded", Other::privacy, true, 2},
        {"Privacy started while Duplicates keeps a local-storage file", Other::privacyStorage, true},
        {"Duplicates started while the Shredder takes the copy it keeps", Other::shredFile, false},
        {"the Shredder started while Duplicates keeps the file", Other::shredFile, true},
        {"the Shredder started on the folder of the file Duplicates keeps", Other::shredFolder, true},
        {"Duplicates started while the Shredder takes the folder of the copy it keeps", Other::shredFolder,
         false},
        {"Duplicates started while the uninstaller takes the leftover it keeps", Other::uninstall, false},
        {"the uninstaller started while Duplicates keeps a file of a leftover", Other::uninstall, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        shippedTable();
        clearShredList();
        ShredStandIn shredder;
        const fs::path home = fs::canonical(root.home());
        fs::path kept;
        std::string otherTakes; // the item the other clean names when it holds back
        std::function<StartedClean()> startOther;
        switch (c.other) {
        case Other::privacy:
        case Other::privacyStorage: {
            browserstores::make(root);
            for (std::int64_t ci : {0, 1, 2}) {
                cleaning::category(ci).files.clear();
                cleaning::category(ci).state = 0;
            }
            Category& browser = cleaning::scanned(c.browser);
            const bool download = c.other == Other::privacy;
            auto files = cleaning::kindRow(browser, download ? PrivacyService::BowserList::DownloadFile
                                                             : PrivacyService::BowserList::LocalStore);
            ASSERT_TRUE(files);
            // Chrome's "Quarterly Report.pdf", the first downloaded file of the others on the disk.
            const auto picked = [&](const FolderInfo& record) {
                const std::string path = record.url.path();
                if (!download) return path.ends_with("/Local Storage/https_github.com_0.localstorage");
                if (c.browser == 0) return path.ends_with("/Downloads/Quarterly Report.pdf");
                return record.listedType == ItemStamp::Type::regular && fs::is_regular_file(path);
            };
            std::size_t at = files->children.size();
            for (std::size_t i = files->children.size(); i-- > 0;)
                if (picked(*files->children[i])) at = i;
            ASSERT_LT(at, files->children.size());
            cleaning::tick(browser, files, {at});
            kept = files->children[at]->url.path();
            otherTakes = files->children[at]->url.absoluteString();
            startOther = [] { return moduleClean(PrivacyService::cleanModule); };
            break;
        }
        case Other::shredFile:
        case Other::shredFolder: {
            kept =
                root.writeFile(HostPaths::unresolve(home.string()) + "/Documents/report.pdf", "the report");
            const fs::path picked = c.other == Other::shredFile ? kept : kept.parent_path();
            const std::string entry =
                URL::fileURLWithPath(picked.string(), c.other == Other::shredFolder).absoluteString();
            ASSERT_TRUE(ShredService::addFileOrDict(entry).first);
            otherTakes = entry;
            startOther = shredClean;
            break;
        }
        case Other::uninstall: {
            const fs::path bundle = root.makeFolder("/Applications/Foo.app/Contents");
            const fs::path support =
                root.makeFolder(HostPaths::unresolve(home.string()) + "/Library/Application Support/Foo");
            kept = root.writeFile(HostPaths::unresolve(home.string()) +
                                      "/Library/Application Support/Foo/data.bin",
                                  "the data");
            auto app = fileRow(0, bundle.parent_path(), 1);
            auto leftover = fileRow(1, support, 1);
            app->isFolder = leftover->isFolder = true;
            setCategories(UninstallService::moduleIndex, {category(1, {app, leftover}, "app")})[0]
                .description = "/Applications/Foo.app";
            otherTakes = leftover->url.absoluteString();
            startOther = [] { return moduleClean(UninstallService::cleanModule); };
            break;
        }
        }
        const fs::path copy =
            root.writeFile(HostPaths::unresolve(home.string()) + "/Desktop/copy of it", "copy");
        setCategories(dup, {category(-1, {fileRow(0, kept, 0), fileRow(1, copy, 1)})});
        const auto startDuplicates = [] { return moduleClean(DuplicateService::cleanDuplicate); };

        StartedClean first = c.duplicatesFirst ? startDuplicates() : startOther();
        StartedClean second = c.duplicatesFirst ? startOther() : startDuplicates();
        ASSERT_TRUE(
            MainQueue::drainUntil([&] { return first.ended() && second.ended(); }, std::chrono::seconds(60)));
        MainQueue::drain();
        // One copy stays: the one Duplicates keeps when it started first, the other clean's
        // taking when that one did.
        EXPECT_TRUE(fs::exists(kept) || fs::exists(copy));
        EXPECT_EQ(fs::exists(kept), c.duplicatesFirst);
        EXPECT_EQ(fs::exists(copy), !c.duplicatesFirst);
        const std::vector<std::string> named = second.named();
        const std::string held = c.duplicatesFirst ? otherTakes : url(copy);
        EXPECT_NE(std::find(named.begin(), named.end(), held), named.end()) << held;
        clearShredList();
    }
}
