// The four Privacy screens in the real frame, offscreen, over the sample home's browser stores:
// the refusal while a browser runs (scan, review, clean and re-scan alike), the scan into the
// detail pair with the three browsers, ticking records, the clean from the screens and its end on
// the clean-done screens. Screenshots of the overview, the detail and the refusal alert go to the
// build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomOverViewController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Privacy/PrivacyTopDetailController.hpp"
#include "app/Controller/Right/Top/Privacy/PrivacyTopOverviewController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/Privacy/View/PrivacyCellView.hpp"
#include "app/Privacy/View/PrivacyDetailDD.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/reporting/ReportingKit.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;

namespace {

// Positions in the module's category list, also passed to updateState as the category.
constexpr std::size_t chrome = 0, firefox = 1, safari = 2;

// A reference to the live categories, so each call sees the state after the latest scan, tick or
// clean.
std::vector<Category>& privacy() {
    return *AppModuleService::appModules()[PrivacyService::moduleIndex].categories;
}

// Finds a kind by its raw name and not by position, and gives null when the category has no such
// row. Call it again after a scan or clean rather than trusting a row held from before.
std::shared_ptr<FolderInfo> kindRow(std::size_t category, Kind kind) {
    for (const auto& row : privacy()[category].files)
        if (row->name == PrivacyService::rawValue(kind)) return row;
    return nullptr;
}

// Counts on a connection of its own, so the result is what is on disk and not what the screens
// believe. A failure gives -1, which cannot be taken for an empty table's 0. The text is put after
// "from" as it stands, so a caller may add a where clause to the table name.
std::int64_t rows(const fs::path& store, const std::string& table) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    // Read-only, so counting in a missing store fails instead of creating it.
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, ("select count(*) from " + table).c_str(), -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        // The statement goes before the connection, because sqlite3_close refuses while one is
        // still open. Both calls accept null, and a failed open also leaves a handle to close.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

// Puts a process list of plain files beside the sample home, so a test starts and quits browsers
// by writing and removing folders, and browsers on the real machine have no effect.
class PrivacyScreensTest
    : public screens::ModuleScreens<PrivacyTopOverviewController, PrivacyTopDetailController,
                                    PrivacyBottomOverViewController, PrivacyBottomDetailController> {
protected:
    PrivacyScreensTest() : ModuleScreens(PrivacyService::moduleIndex, "Privacy", 1000, 660) {}

    void SetUp() override {
        ModuleScreens::SetUp();
        fs::create_directories(processes / "proc");
        // One process that is no browser, so the list is not empty when a scan should be allowed.
        running(1, "launchd");
    }
    // One more of the user's processes, under its executable's name.
    void running(int pid, const std::string& executable) {
        // The layout is the one of Linux procfs: a folder per pid, with the executable's name and
        // a newline in `comm`.
        fs::create_directories(processes / "proc" / std::to_string(pid));
        std::ofstream(processes / "proc" / std::to_string(pid) / "comm") << executable << "\n";
    }
    void quit(int pid) { fs::remove_all(processes / "proc" / std::to_string(pid)); }

    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};
    // The process list lies beside the sample home.
    fs::path processes = temp.path();
    // Points the host lookups at the temporary folder for as long as the fixture lives.
    HostRoot::Scope hostRoot{temp.path().string()};
};

} // namespace

TEST_F(PrivacyScreensTest, ABrowserThatRunsStopsScanReviewCleanAndReScan) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Privacy Overview");
    // The executable is firefox-esr, yet the alert below has to name the browser as Firefox.
    running(812, "firefox-esr");
    bottomOverview->scanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Warning");
    EXPECT_EQ(alerts[0].informative, "Please close Firefox first, then try again.");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_NE(SystemStatusService::scanDict["Privacy"], 1) << "no scan while Firefox runs";
    EXPECT_TRUE(bottomOverview->scanBtn->isEnabled());

    quit(812);
    bottomOverview->scanBtn->performClick();
    waitForScan();
    // Still the one alert from before, so this scan was let through without a word.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(split->currentRightTopController, "Privacy Detail");

    // Two browsers: the first in the process list is named.
    running(2000, "Safari");
    running(2100, "chrome");
    // Ticks Safari's kinds whole: -1 as the last argument means the row itself, while 0 or more
    // picks one of its children.
    for (const auto& row : privacy()[safari].files)
        AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                      row->findex, -1);
    // Counted before the click, to show afterwards that the refused clean erased nothing.
    const std::int64_t visits = rows(PrivacyService::safariHistoryPath(), "history_visits");
    bottomDetail->cleanBtn->performClick();
    // The browser check comes after the user's agreement, so the confirmation is alerts[1] and the
    // refusal alerts[2]. Safari, pid 2000, stands before chrome, pid 2100, and is the one named.
    ASSERT_EQ(alerts.size(), 3u) << "the confirmation, then the refusal";
    EXPECT_EQ(alerts[1].message, "Confirmation");
    EXPECT_EQ(alerts[2].informative, "Please close Safari first, then try again.");
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    // A refused clean must not keep the module's turn, or the next one would be shut out.
    EXPECT_FALSE(ModuleCleanService::isCleaning(PrivacyService::moduleIndex));
    EXPECT_EQ(rows(PrivacyService::safariHistoryPath(), "history_visits"), visits);

    bottomDetail->reScanBtn->performClick();
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(split->currentRightTopController, "Privacy Detail") << "Re-Scan stays while a browser runs";

    // Back needs no check.
    bottomDetail->backBtn->performClick();
    EXPECT_EQ(split->currentRightTopController, "Privacy Overview");
    EXPECT_EQ(alerts.size(), 4u);
    // The same button that started the scan; once there are results it opens the review, and the
    // check applies to both uses.
    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(alerts.size(), 5u) << "Review is refused as a scan is";
    EXPECT_EQ(split->currentRightTopController, "Privacy Overview");

    // The alert as the user sees it, over the overview.
    Alert::setPresenter(nullptr);
    QImage shot;
    // Set up before closeBowser, because the modal alert blocks there; the timer fires inside the
    // dialog's own event loop.
    QTimer::singleShot(200, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Without a dialog the shot stays null, which the assertion after the call reports.
        if (!dialog) return;
        shot = window->grab().toImage();
        QPainter painter(&shot);
        const QPixmap box = dialog->grab();
        // The dialog is a window of its own and is missing from the frame's picture, so it is
        // painted in: centred across, with a third of the free height above it. A box of 400 by
        // 150 in a shot of 1000 by 660 lands at 300, 170.
        painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 3, box);
        painter.end();
        // Ends the modal loop, so closeBowser can return; false means a browser is still open.
        dialog->close();
    });
    EXPECT_FALSE(bottomOverview->closeBowser());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(
        shot.save(QString::fromStdString(screens::screenshotPath("privacy-browser-open.png").string())));
}

TEST_F(PrivacyScreensTest, ScanShowsTheThreeBrowsersAndTicksReachTheBar) {
    chooseModule();
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    shoot("privacy-overview.png");
    bottomOverview->scanBtn->performClick();
    waitForScan();
    // The progress is a float added up in steps, so it is compared with a small tolerance.
    EXPECT_NEAR(topOverview->per, 1.0f, 1e-3) << "the scan's steps add up to one";
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    ASSERT_EQ(split->currentRightTopController, "Privacy Detail");
    ASSERT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    for (std::size_t c : {chrome, firefox, safari}) {
        // The kinds without records count too: a browser shows 8 rows whether or not each has
        // children.
        EXPECT_EQ(privacy()[c].files.size(), 8u) << c;
        showCategory(c);
        EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 8) << c;
        ASSERT_NE(dynamic_cast<PrivacyDetailDD*>(topDetail->detailDD.get()), nullptr);
        // Each browser's visits opened, as the user looks through them.
        auto visits = kindRow(c, Kind::Visit);
        ASSERT_TRUE(visits && !visits->children.empty()) << c;
        topDetail->detailOutlineView->expandItem(OutlineItem::of(visits));
        // Lets the opened rows be laid out and painted before the picture is taken.
        QApplication::processEvents();
        shoot(std::string("privacy-detail-") +
              (c == chrome    ? "chrome"
               : c == firefox ? "firefox"
                              : "safari") +
              ".png");
        topDetail->detailOutlineView->collapseItem(OutlineItem::of(visits));
    }

    // One record of Safari's visits: the kind row and the category read mixed, the bar counts one.
    showCategory(safari);
    // Kept for the rest of the test: its children stay expanded and enter the row count after the
    // search.
    auto visits = kindRow(safari, Kind::Visit);
    ASSERT_TRUE(visits && !visits->children.empty());
    topDetail->detailOutlineView->expandItem(OutlineItem::of(visits));
    QApplication::processEvents();
    const std::int64_t row = topDetail->detailOutlineView->row(OutlineItem::of(visits->children[0]));
    // A record whose parent is closed has no row, so a negative number here means the expansion
    // failed.
    ASSERT_GE(row, 0);
    // The row is brought into view before its cell is fetched, as a long list of visits may leave
    // it outside the visible part.
    topDetail->detailOutlineView->scrollRowToVisible(row);
    QApplication::processEvents();
    auto* cell = dynamic_cast<PrivacyCellView*>(topDetail->detailOutlineView->view(row));
    ASSERT_NE(cell, nullptr) << "records are drawn by the Privacy cell";
    EXPECT_TRUE(cell->show) << "a visit opens its address";
    EXPECT_EQ(cell->selectOpenFileKind, 0);
    cell->detailCheck->performClick();
    // The click works through the screens; the states and the label are read after that has
    // settled.
    settle();
    // -1 is the mixed state: one ticked child makes its kind mixed, and that makes the category
    // mixed as well.
    EXPECT_EQ(visits->checked, -1);
    EXPECT_EQ(privacy()[safari].state, -1);
    // One visit counts as 512 bytes, so the label shows that size with one item.
    EXPECT_EQ(selectedLabel(), bytes(512) + "/1 Item Selected");
    cell->showFolder();
    ASSERT_FALSE(workspaceCalls.empty());
    EXPECT_EQ(workspaceCalls.back(), "open " + visits->children[0]->name);

    // The search narrows the kinds by name.
    topDetail->searchField->typeText("history");
    // The visits are still open, so their rows are taken off to count the kinds alone: 5 of the 8
    // match the text.
    EXPECT_EQ(
        topDetail->detailOutlineView->numberOfRows() - static_cast<std::int64_t>(visits->children.size()), 5);
    showCategory(chrome);
    // The search text outlives a change of category, so Chrome's list is narrowed as well.
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), 5u);
    topDetail->searchField->typeText("");
    showCategory(safari);
    shoot("privacy-detail.png");
}

TEST_F(PrivacyScreensTest, CleanFromTheScreensErasesTheTickedRecordsOfEveryBrowser) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    const fs::path chromeHistory = PrivacyService::chromeHistoryPath();
    const fs::path safariHistory = PrivacyService::safariHistoryPath();
    const std::int64_t chromeVisits = rows(chromeHistory, "visits");
    const std::int64_t safariVisits = rows(safariHistory, "history_visits");
    // More than two visits, so that ticking two of Safari's is less than ticking its whole
    // history.
    ASSERT_GT(chromeVisits, 2);
    ASSERT_GT(safariVisits, 2);

    // All of Chrome's visits, two of Safari's and all of Safari's cookies.
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(chrome),
                                  kindRow(chrome, Kind::Visit)->findex, -1);
    auto visits = kindRow(safari, Kind::Visit);
    // A visit redirected from or to an erased one goes with it, as in Safari.
    const std::string ticked = visits->children[0]->dbNumber + ", " + visits->children[1]->dbNumber;
    // Has to be counted before the clean, while the visits are still there. A visit that meets
    // several conditions counts once: two ticked visits and a third redirected from one of them
    // make 3.
    const std::int64_t erasedVisits =
        rows(safariHistory, "history_visits where id in (" + ticked + ") or redirect_source in (" + ticked +
                                ") or redirect_destination in (" + ticked + ")");
    // The last argument now picks a single child, the first and then the second visit.
    for (std::int64_t j : {0, 1})
        AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                      visits->findex, j);
    auto cookies = kindRow(safari, Kind::Cookie);
    // Copied as a number, because the row's children are gone once the clean is done.
    const auto cookieCount = static_cast<std::int64_t>(cookies->children.size());
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                  cookies->findex, -1);
    // Sizes are taken before the clean, which empties the rows they come from.
    const std::int64_t chromeBytes = kindRow(chrome, Kind::Visit)->size;
    // Every visit that went counts, the ticked ones and those that went with them.
    const std::int64_t expected = chromeBytes + erasedVisits * 512 + cookies->size;
    // The ticks were set in the service and not by clicks, so the list and the label have to be
    // told to read them again.
    topDetail->reloadData();
    bottomDetail->updateSelectItemNumberAndSize();
    shoot("privacy-detail-ticked.png");

    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    // The turn is taken at once: a second clean and a scan wait for this one.
    EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
    EXPECT_TRUE(ModuleCleanService::isCleaning(PrivacyService::moduleIndex));
    // A second clean is turned away with false while the first one holds the turn.
    EXPECT_FALSE(PrivacyService::cleanModule(nullptr));

    // The clean ends by way of the main queue, so the queue has to be drained here for the done
    // screen to appear.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(60)));
    QApplication::processEvents();
    EXPECT_EQ(alerts.size(), 1u) << "only the confirmation: nothing stayed behind";
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, PrivacyService::moduleIndex);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, expected);
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(ModuleCleanService::isCleaning(PrivacyService::moduleIndex));
    EXPECT_EQ(rows(chromeHistory, "visits"), 0);
    // What remains is exactly the visits neither ticked nor tied to a ticked one by a redirect.
    EXPECT_EQ(rows(safariHistory, "history_visits"), safariVisits - erasedVisits);
    EXPECT_TRUE(kindRow(safari, Kind::Cookie)->children.empty());
    // Shows that the empty cookie row above is the work of the clean and not a profile without
    // cookies.
    EXPECT_GT(cookieCount, 0);
    // No tick may outlive the clean, or a later one would start with records the user did not
    // choose.
    for (const Category& c : privacy())
        for (const auto& row : c.files)
            EXPECT_EQ(row->checked, 0) << c.title << " " << row->name;
    shoot("privacy-clean-done.png");
}

TEST_F(PrivacyScreensTest, ACleanThatLeavesRecordsBehindSaysSo) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    auto downloads = kindRow(safari, Kind::Download);
    ASSERT_TRUE(downloads && !downloads->children.empty());
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                  downloads->findex, -1);
    const fs::path list = PrivacyService::safariDownloadPath();
    // Damaged after the scan, so the ticked rows exist but the list behind them can no longer be
    // read. The temporary stream is closed at the end of the statement, before the clean starts.
    std::ofstream(list, std::ios::trunc) << "damaged";
    bottomDetail->cleanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(60)));
    // The confirmation and then the notice; the done screen is still reached.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Some items could not be removed.");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 0) << "what stayed is not counted";
}

TEST_F(PrivacyScreensTest, TheConfirmationCountsTheDownloadedFilesTheCleanRemoves) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    // Chrome's downloaded files ticked whole, one of Safari's besides.
    auto chromeFiles = kindRow(chrome, Kind::DownloadFile);
    auto safariFiles = kindRow(safari, Kind::DownloadFile);
    ASSERT_TRUE(chromeFiles && safariFiles && !safariFiles->children.empty());
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(chrome),
                                  chromeFiles->findex, -1);
    // One child of Safari's row, so that row is partly ticked and must count as one file, not as
    // its whole list.
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                  safariFiles->findex, 0);
    // Chrome's files, ticked whole, plus the single one from Safari: with 2 files in Chrome the
    // question would say 3.
    const std::size_t files = chromeFiles->children.size() + 1;
    // The rows name each document and show the folder that holds it.
    for (const auto& file : chromeFiles->children)
        EXPECT_EQ(file->name, fs::path(file->url.path()).filename().string());
    // The second button cancels, so the question can be read while the files stay on disk.
    answer = alertSecondButtonReturn;
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    EXPECT_EQ(alerts[0].informative, "Are you sure to delete selected files?\n\nThis also deletes " +
                                         std::to_string(files) + " downloaded files from your disk.");
    for (const auto& file : chromeFiles->children)
        EXPECT_TRUE(fs::exists(file->url.path())) << "cancelled: nothing removed";

    // Without a downloaded file ticked, the question is the plain one.
    AppModuleService::updateState(0, PrivacyService::moduleIndex, static_cast<std::int64_t>(chrome),
                                  chromeFiles->findex, -1);
    AppModuleService::updateState(0, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                  safariFiles->findex, 0);
    // Something must remain ticked for the clean to ask about; cookies are records in a store and
    // bring no file with them.
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(chrome),
                                  kindRow(chrome, Kind::Cookie)->findex, -1);
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Are you sure to delete selected files?");
}

TEST_F(PrivacyScreensTest, OneDownloadedFileIsSaidAsOneInEachLanguage) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    auto safariFiles = kindRow(safari, Kind::DownloadFile);
    ASSERT_TRUE(safariFiles && !safariFiles->children.empty());
    AppModuleService::updateState(1, PrivacyService::moduleIndex, static_cast<std::int64_t>(safari),
                                  safariFiles->findex, 0);
    // Cancelled in each round, so the tick and the file are still there for the next language.
    answer = alertSecondButtonReturn;
    struct Case {
        const char* code;
        const char* said;
    };
    const Case cases[] = {
        {"en", "This also deletes 1 downloaded file from your disk."},
        {"de", "Dabei wird auch 1 heruntergeladene Datei von Ihrem Datenträger gelöscht."},
        {"es", "También se eliminará 1 archivo descargado de su disco."},
        {"fr", "Cela supprime aussi 1 fichier téléchargé de votre disque."},
        {"ja", "ダウンロードしたファイル 1 件もディスクから削除されます。"},
        {"zh-Hant", "這也會從磁碟刪除 1 個已下載的檔案。"},
    };
    for (const Case& c : cases) {
        // The bundle is looked up when the question is put, so the screens already open ask in the
        // new language without being built again.
        LeftTableViewController::languageBundle = screens::languageFolder(c.code);
        // Emptied in each round, so alerts[0] is the question in the language just set.
        alerts.clear();
        bottomDetail->cleanBtn->performClick();
        ASSERT_EQ(alerts.size(), 1u) << c.code;
        const std::string& text = alerts[0].informative;
        const std::string said = c.said;
        // Compares the end of the text, since the general question comes first and is not the
        // subject here. The length is checked first because the unsigned subtraction would wrap on
        // a shorter text. Both sides are compared as bytes, so the sentence must match exactly in
        // its accents too.
        EXPECT_TRUE(text.size() >= said.size() &&
                    text.compare(text.size() - said.size(), said.size(), said) == 0)
            << c.code << ": " << text;
    }
}

TEST_F(PrivacyScreensTest, ASearchPostsNoUsageEvent) {
    const fs::path events = temp.path() / "events";
    // Reporting starts before the screens are used, so an event posted by the search would reach
    // the file.
    ASSERT_TRUE(ReportingKit::start(events.string(), {}));
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    ASSERT_TRUE(topDetail->searchField);
    topDetail->searchField->typeText("history");
    // Nothing is expanded here, so the rows are the 5 matching kinds alone. This also shows the
    // search really ran before its events are looked for.
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 5);
    topDetail->searchField->typeText("");
    // A mark posted after the search: once it is in, anything the search posted would be too.
    UsageReporter::logEvent("MarkEvent", "mark");
    // Waits until at least one line is written. The pause after it gives a late event time to
    // arrive, and the file is then read afresh with no fewer lines asked for than were already
    // seen.
    const auto lines = waitForJsonLines(events / ReportingKit::eventsFileName, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const auto& line : waitForJsonLines(events / ReportingKit::eventsFileName, lines.size()))
        EXPECT_NE(line["name"], "SearchButtonEvent");
    ReportingKit::stop();
}
