/*
 * Exercises the Privacy module from finding browser stores, through scanning them into rows, to
 * erasing ticked records. The rows live in one module table shared by the tests, where category 0
 * is Chrome, 1 is Firefox and 2 is Safari, so a test clears or rescans it before judging it.
 * Stores are built under a temporary root, a scan fills the table through the main queue, and a
 * clean takes its work from the ticks on those rows. Scans run on their own threads and report
 * through that queue, so results are checked after it is drained. Two guards shape the order of
 * calls: the store session lock, and the module's scanning and cleaning state.
 */
#include "app/Privacy/PrivacyService.hpp"

#include "app/ModuleCleanService.hpp"
#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// Returns the live table entry by reference, so clearing files or ticking a row here changes what
// the service itself sees.
std::vector<Category>& privacy() {
    return *moduletable::table()[PrivacyService::moduleIndex].categories;
}

// Each row gets the same 9 as its first argument, so the running findex values checked later must
// come from updateModule.
std::shared_ptr<FolderInfo> kindRow(Kind kind, std::int64_t size) {
    return std::make_shared<FolderInfo>(9, PrivacyService::rawValue(kind), ImageHandle(), size);
}

TEST(PrivacyServiceTest, KindsAreFoundByTheirExactText) {
    for (Kind kind : PrivacyService::allKinds)
        EXPECT_EQ(PrivacyService::bowserList(PrivacyService::rawValue(kind)), kind);
    EXPECT_EQ(PrivacyService::bowserList("Cookies"), Kind::Cookie);
    EXPECT_EQ(PrivacyService::bowserList("HTML5 Local Storage"), Kind::LocalStore);
    // The match neither folds case nor trims: a small first letter or one trailing space is enough
    // to lose the kind.
    for (const char* text : {"cookies", "Cookies ", ""})
        EXPECT_FALSE(PrivacyService::bowserList(text).has_value()) << text;
    EXPECT_EQ(std::hash<Kind>{}(Kind::Visit), 0u);
    EXPECT_EQ(std::hash<Kind>{}(Kind::LocalStore), 7u);
    EXPECT_EQ(PrivacyService::moduleIndex, 11);
    EXPECT_EQ(PrivacyService::singleSize, 512);
    EXPECT_EQ(privacy().size(), 3u);
}

TEST(PrivacyServiceTest, StoresLieInTheLoginNamesFolderWhateverTheHome) {
    TempRoot root;
    EXPECT_EQ(PrivacyService::safariHistoryPath(),
              (root / (browserstores::userFolder() + "/Library/Safari/History.db")).string());
    EXPECT_EQ(PrivacyService::chromeHistoryPath(),
              (root / (browserstores::chromeFolder() + "/History")).string());
    EXPECT_FALSE(PrivacyService::isBrowserExist("safari"));
    // The folder alone makes Safari count as present; no History.db has been written in it yet.
    root.makeFolder(browserstores::userFolder() + "/Library/Safari");
    EXPECT_TRUE(PrivacyService::isBrowserExist("safari"));
    root.makeFolder(browserstores::userFolder() + "/Library/Application Support/Google/Chrome");
    EXPECT_TRUE(PrivacyService::isBrowserExist("chrome"));
    // The browser words are matched in lower case, so "Chrome" fails although the folder made
    // above is there.
    EXPECT_FALSE(PrivacyService::isBrowserExist("Chrome"));
    EXPECT_FALSE(PrivacyService::isBrowserExist("firefox"));
}

TEST(PrivacyServiceTest, UpdatesAppendInKindOrderAndNumberEveryRow) {
    auto& categories = privacy();
    // updateModule appends to what is there, so rows left by an earlier test would spoil the names
    // and numbers expected below.
    for (auto& c : categories)
        c.files.clear();
    PrivacyService::KindRows rows;
    // Sizes follow the kind's position, so a missing or doubled row shows in the sum: Visit at 0
    // gives 100 and LocalStore at 7 gives 800. Cookie, at 4, is left out, and its 500 is the gap
    // in the total of 3100.
    for (Kind kind : PrivacyService::allKinds)
        if (kind != Kind::Cookie) rows[kind] = kindRow(kind, 100 * (static_cast<int>(kind) + 1));
    PrivacyService::updateModule(rows, "firefox");
    EXPECT_EQ(
        browserstores::names(categories[1].files),
        (std::vector<std::string>{"Visit History", "Downloads History", "Downloaded Files", "Search History",
                                  "Login History", "Auto Fill History", "HTML5 Local Storage"}));
    for (std::size_t i = 0; i < categories[1].files.size(); ++i)
        EXPECT_EQ(categories[1].files[i]->findex, static_cast<std::int64_t>(i));
    EXPECT_EQ(categories[1].size, 100 + 200 + 300 + 400 + 600 + 700 + 800);

    // Cookie comes before Login in kind order but lands last here, with findex 7 after the seven
    // rows already present. Kind order holds within one update, not across two.
    PrivacyService::KindRows second{{Kind::Cookie, kindRow(Kind::Cookie, 5)}};
    PrivacyService::updateModule(second, "firefox");
    EXPECT_EQ(categories[1].files.size(), 8u);
    EXPECT_EQ(categories[1].files.back()->findex, 7);
    EXPECT_EQ(categories[1].size, 5) << "the size of the rows just added, not a sum";

    // A word that matches no browser exactly drops the rows quietly: "Chrome" does not reach
    // category 0.
    for (const char* word : {"Chrome", "opera", ""}) {
        PrivacyService::updateModule(rows, word);
        EXPECT_TRUE(categories[0].files.empty()) << word;
        EXPECT_TRUE(categories[2].files.empty()) << word;
    }
}

// Runs one scan to its end and keeps what its callbacks reported. Use a fresh one for each scan,
// since the lists and the counter are not reset.
struct ScanRun {
    std::vector<float> percents;
    int done = 0;
    // Row counts taken inside the done callback. Counted after run() they would be full even if
    // done had come before the rows.
    std::vector<std::size_t> rowsAtDone;

    // The join comes before the drain, so this relies on scan() returning without the main queue
    // being served. Draining afterwards delivers the callbacks the scan left queued, before the
    // caller reads the fields.
    void run() {
        std::thread scan([this] {
            PrivacyService::scan(
                nullptr, [this](float p) { percents.push_back(p); },
                [this] {
                    ++done;
                    for (const auto& c : privacy())
                        rowsAtDone.push_back(c.files.size());
                });
        });
        scan.join();
        MainQueue::drain();
    }
};

TEST(PrivacyServiceTest, AScanFillsTheThreeBrowsersAndReplacesTheLastScan) {
    TempRoot root;
    browserstores::make(root);
    moduletable::table();
    ScanRun first;
    first.run();
    const float third = 1.0f / 3.0f;
    // Progress comes as shares, not a running total: 0 at the start, then one third for each of
    // the three browsers. The compare is exact, so third must be computed in float as here.
    EXPECT_EQ(first.percents, (std::vector<float>{0.0f, third, third, third}));
    EXPECT_EQ(first.done, 1);
    EXPECT_EQ(first.rowsAtDone, (std::vector<std::size_t>{8, 8, 8})) << "done comes after the update";

    // With updates that append, a second scan that did not clear the old rows would leave 16 in
    // each browser instead of 8.
    ScanRun second;
    second.run();
    for (const auto& c : privacy()) {
        ASSERT_EQ(c.files.size(), 8u) << c.title;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(c.files[i]->findex, static_cast<std::int64_t>(i));
            EXPECT_EQ(c.files[i]->name, PrivacyService::rawValue(PrivacyService::allKinds[i]));
            total += c.files[i]->size;
        }
        // The category's size matches the sum over its rows because a scan hands over a browser's
        // rows in one update.
        EXPECT_EQ(c.size, total);
    }
}

// The question before a clean counts the downloaded files it would remove: a row that says its
// store could not be read removes nothing.
TEST(PrivacyServiceTest, TheDownloadedFilesTickedAreOnlyThoseACleanRemoves) {
    TempRoot root;
    const nlohmann::json made = browserstores::make(root, 0, {browserstores::chromeFolder() + "/History"});
    moduletable::table();
    ScanRun().run();
    auto files = cleaning::kindRow(privacy()[0], Kind::DownloadFile);
    ASSERT_TRUE(browserstores::saysUnreadable(files));
    // With -1 for both last arguments the tick goes to the whole browser and passes down to its
    // rows.
    AppModuleService::updateState(1, PrivacyService::moduleIndex, 0, -1, -1);
    EXPECT_EQ(files->children[0]->checked, 1) << "ticking the browser ticks the row";
    // The unreadable row holds a ticked child, so counting ticks alone would give 1. The count has
    // to leave out a child that stands for no file.
    EXPECT_EQ(PrivacyService::tickedDownloadedFiles(), 0);
    // Chrome stays ticked, so the expected number is Chrome's 0 plus Firefox's files.
    AppModuleService::updateState(1, PrivacyService::moduleIndex, 1, -1, -1);
    EXPECT_EQ(PrivacyService::tickedDownloadedFiles(),
              static_cast<std::int64_t>(made["firefox"]["download_files"].size()));
}

TEST(PrivacyServiceTest, AScanWaitsWhileACleanHoldsTheStores) {
    TempRoot root;
    browserstores::make(root);
    moduletable::table();
    std::vector<float> percents;
    std::atomic<bool> done{false};
    // Taken before the thread starts, so the scan cannot reach the stores first. A unique_lock is
    // used because it must be released midway.
    std::unique_lock clean(PrivacyService::storeSession());
    std::thread scan([&] {
        PrivacyService::scan(
            nullptr, [&](float p) { percents.push_back(p); }, [&] { done = true; });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    MainQueue::drain();
    // The opening 0 is reported before the scan waits for the session, so a waiting scan has still
    // shown that it began.
    EXPECT_EQ(percents, std::vector<float>{0.0f}) << "no store is read while the clean runs";
    // Must come before the join: the scan is blocked on this lock, and joining first would never
    // return.
    clean.unlock();
    scan.join();
    MainQueue::drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(percents.size(), 4u);
}

// The scan of all modules started while the Privacy screen's scan runs: the module's rows come
// once, from the scan that ran, and the rows of the scan before stay until they are replaced.
TEST(PrivacyServiceTest, AScanOfAllModulesStartedDuringPrivacysScanListsEachKindOnce) {
    TempRoot root;
    browserstores::make(root);
    moduletable::table();
    ScanRun().run();
    // Copies the names out, so the lists compared later do not change along with the live rows.
    const auto rowsNow = [] {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : privacy())
            out.push_back(browserstores::names(c.files));
        return out;
    };
    const auto scanned = rowsNow();
    ASSERT_EQ(scanned[0].size(), 8u);

    // The screen's scan is held before it reads a store.
    std::unique_lock held(PrivacyService::storeSession());
    std::atomic<bool> screenBegan{false};
    int screenDone = 0;
    std::thread screen([&] {
        PrivacyService::scan(
            nullptr, [&](float) { screenBegan = true; }, [&] { ++screenDone; });
    });
    // The first progress report arrives while the lock is held, which proves the screen's scan is
    // under way before the second scan is asked for.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screenBegan.load(); }, std::chrono::seconds(60)));

    // The scan of all modules with Privacy alone, and a module after it in its order that tells
    // when Privacy's scan has been asked for and has given the work back.
    const std::int64_t similar = 7;
    std::atomic<bool> passedPrivacy{false};
    // Stands in for that module's scan and queues done instead of calling it inside the call, so
    // its end arrives through the main queue.
    SystemStatusService::setModuleScan(similar, [&](auto, auto, std::function<void()> done) {
        passedPrivacy = true;
        DispatchQueue::main().async(done);
    });
    std::set<std::int64_t> skipped;
    for (const auto& [key, state] : SystemStatusService::scanDict)
        if (auto position = SystemStatusService::positionOf(key);
            position != PrivacyService::moduleIndex && position != similar)
            skipped.insert(*position);
    std::atomic<bool> dashboardBegan{false};
    std::vector<std::int64_t> ended;
    SystemStatusService::scan(
        nullptr,
        [&](float, std::int64_t position) {
            if (position == PrivacyService::moduleIndex) dashboardBegan = true;
        },
        [&](std::int64_t position) { ended.push_back(position); }, skipped);
    // Either the dashboard's Privacy scan waits on the stores too, or it gave the work back.
    ASSERT_TRUE(
        MainQueue::drainUntil([&] { return dashboardBegan || passedPrivacy; }, std::chrono::seconds(60)));
    // Lets updates already queued land first, so rows cleared or replaced too early would show in
    // the compare.
    MainQueue::drain();
    EXPECT_EQ(rowsNow(), scanned) << "the rows of the scan before stay while the new ones are read";

    held.unlock();
    screen.join();
    // Both callers must hear the end, though the rows come from one scan: the screen through its
    // done callback, the dashboard through one entry for Privacy in ended.
    EXPECT_TRUE(MainQueue::drainUntil(
        [&] {
            return screenDone == 1 &&
                   std::count(ended.begin(), ended.end(), PrivacyService::moduleIndex) == 1 && passedPrivacy;
        },
        std::chrono::seconds(60)));
    MainQueue::drain();
    SystemStatusService::setModuleScan(similar, {});
    EXPECT_EQ(screenDone, 1);
    EXPECT_EQ(rowsNow(), scanned) << "each browser's kinds once";
}

TEST(PrivacyServiceTest, AScanWithoutBrowsersStillEnds) {
    TempRoot root;
    moduletable::table();
    ScanRun run;
    run.run();
    // A browser that is absent still reports its share, so progress runs through the same four
    // steps as a full scan.
    EXPECT_EQ(run.percents.size(), 4u);
    EXPECT_EQ(run.done, 1);
    EXPECT_TRUE(privacy()[0].files.empty());
    EXPECT_TRUE(privacy()[1].files.empty());
    EXPECT_EQ(privacy()[2].files.size(), 4u) << "Safari's cookie and three empty kinds are always there";
}

} // namespace

namespace {

TEST(PrivacyServiceCleanTest, OneRunAtATimeAndItsEndTellsWhatStayed) {
    TempRoot root;
    const nlohmann::json made = browserstores::make(root);
    cleaning::scanned(0);
    Category& safari = cleaning::scanned(2);
    auto visits = cleaning::kindRow(safari, Kind::Visit);
    cleaning::tick(safari, visits, {0, 1});
    auto downloads = cleaning::kindRow(safari, Kind::Download);
    cleaning::tick(safari, downloads);
    // Damaged after the scan on purpose: the download rows were read and ticked while the file was
    // whole, so the failure happens in the clean and not in the scan.
    std::ofstream(root / (browserstores::safariFolder() + "/Downloads.plist"), std::ios::trunc) << "damaged";

    // While a scan of the module runs, no clean starts.
    ASSERT_TRUE(ModuleCleanService::beginScan(PrivacyService::moduleIndex));
    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    EXPECT_FALSE(PrivacyService::cleanModule(screen));
    // Pairs with beginScan; without it the next cleanModule call would be refused as well.
    ModuleCleanService::endScan(PrivacyService::moduleIndex);

    // Returns true once the run has started, not when it has ended, which is why the call right
    // after it finds the module busy.
    ASSERT_TRUE(PrivacyService::cleanModule(screen));
    EXPECT_FALSE(PrivacyService::cleanModule(std::make_shared<cleansupport::RecordingScreen>()))
        << "a second run waits for the first to end";
    bool scanDone = false;
    // A scan refused because of the clean still calls done, so its caller is not left waiting. A
    // null progress callback is accepted.
    PrivacyService::scan(nullptr, nullptr, [&] { scanDone = true; });
    EXPECT_TRUE(MainQueue::drainUntil([&] { return screen->ended() && scanDone; }, std::chrono::seconds(60)));
    MainQueue::drain();
    // The same screen was passed to the refused call above, so a single done also shows that a
    // refusal reports nothing.
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result) << "the damaged download list's entries are still there";
    // The first visit takes the one it was redirected to with it: three records went.
    EXPECT_EQ(screen->dones[0].number, 3);
    // Size is counted at a fixed 512 for each record, so three records give 1536 whatever they
    // take up on disk.
    EXPECT_EQ(screen->dones[0].size, 3 * 512);
    // Unlike a scan's shares, a clean's progress is a running total that ends at 1, even though
    // one of the ticked kinds failed.
    EXPECT_EQ(screen->percents, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
    EXPECT_EQ(screen->progresses.size(), 3u) << "one report for each record erased";
    EXPECT_FALSE(screen->offMain);
    EXPECT_FALSE(ModuleCleanService::isCleaning(PrivacyService::moduleIndex));
    // Compares the row pointers themselves: a scan that had gone through would have put a new
    // object here, even with equal contents.
    EXPECT_EQ(cleaning::kindRow(cleaning::category(2), Kind::Visit), visits)
        << "the scan refused during the clean replaced no row";
    // The three records must be gone both from the row in memory and from the database on disk, so
    // the list still agrees with the store without a rescan.
    EXPECT_EQ(visits->children.size(), made["safari"]["visits"].get<std::size_t>() - 3);
    EXPECT_EQ(Db(root / (browserstores::safariFolder() + "/History.db")).count("history_visits"),
              made["safari"]["visits"].get<std::int64_t>() - 3);
}

} // namespace
