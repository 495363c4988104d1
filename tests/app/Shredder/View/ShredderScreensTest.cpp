// The four Shredder screens in the real frame, offscreen: the overview and Select Files, the open
// panel answered by the test, the refusals, Deselect, and runs through a stand-in for Warden that
// ends whole, with failures, or not at all. Screenshots of the overview, the list and the
// confirmation go to the build folder.

#include "app/Controller/Right/Bottom/Shredder/ShredderBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Shredder/ShredderBottomOverViewController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopDetailController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopOverviewController.hpp"
#include "app/SettingInfo.hpp"
#include "app/Shredder/ShredService.hpp"
#include "app/Shredder/View/ShredCellView.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The directory flag comes from symlink_status, which does not follow links, so a link to a folder
// is passed as a non-directory. The flag is read from disk at the time of the call: the item has
// to exist by then, or a folder would be passed as a plain item. The result is compared with the
// keys in ShredService's sets and maps.
std::string fileURL(const fs::path& p) {
    return URL::fileURLWithPath(p.string(), fs::is_directory(fs::symlink_status(p))).absoluteString();
}

// Puts the module's four controllers in a frame and replaces the two ends a run depends on: pick
// answers the open panel, and standIn answers the list handed to Warden. ShredService, OpenPanel
// and reportTimeout are static and outlive a test, so SetUp and TearDown put them back around each
// one.
class ShredderScreensTest
    : public screens::ModuleScreens<ShredderTopOverviewController, ShredderTopDetailController,
                                    ShredderBottomOverViewController, ShredderBottomDetailController> {
protected:
    ShredderScreensTest() : ModuleScreens(ShredService::moduleIndex, "Shredder", 1000, 660) {}

    void SetUp() override {
        ModuleScreens::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with a fixture that was only partly built.
        if (HasFatalFailure()) return;
        clearList();
        // The canonical form has no links left in it, so paths built from home can be compared as
        // plain strings with those the screens and the service hold.
        home = fs::canonical(temp.home());
        // Without a stand-in a run would go to the real chain: the tests say how Warden answers.
        standIn([](const std::vector<std::string>& urls,
                   const std::shared_ptr<DeleteFilesProgressProtocol>& d) { shredAll(urls, d, {}); });
    }
    // The order matters. Work waiting on the main queue is drained before the base class takes the
    // screens down. The sync then waits for answers already put on warden_, and after that the
    // handler, which holds this fixture's pointer, is taken away. The list is cleared last, so
    // that what a late answer may have changed is wiped too.
    void TearDown() override {
        OpenPanel::setPresenter(nullptr);
        MainQueue::drain();
        ModuleScreens::TearDown();
        warden_.sync([] {});
        ShredService::setWardenShredFiles(nullptr);
        // Some tests shorten the time to 200 ms. The value is static, so a test that came later
        // would otherwise inherit it.
        ShredderBottomDetailController::reportTimeout = std::chrono::milliseconds(60000);
        clearList();
    }
    static void clearList() {
        ShredService::shred.clear();
        ShredService::shredFile.clear();
        ShredService::shredDict.clear();
        ShredService::shredFilePathAndSize.clear();
        ShredService::shredFolders.clear();
        // pick waits for sizing to be 0. A count left above zero by a test that stopped halfway
        // would keep that condition from coming true in the next one.
        ShredService::sizing = 0;
    }
    // Removes every file it is sent except the failing ones, reporting as Warden does.
    static void shredAll(const std::vector<std::string>& urls,
                         const std::shared_ptr<DeleteFilesProgressProtocol>& d,
                         const std::set<std::string>& failing) {
        std::vector<std::string> failed;
        for (const std::string& url : urls) {
            // A failing entry is tested first, so unlink is not called for it and the file stays
            // on disk. An unlink that fails, as it does for a missing file or a folder, puts the
            // entry among the failed ones as well.
            if (failing.count(url) || ::unlink(URL::string(url)->path().c_str()) != 0) {
                failed.push_back(url);
                continue;
            }
            // The second argument is 0 for every file, so the totals the tests expect in cleanSize
            // cannot come from these reports.
            d->processed(url, 0);
        }
        // Sent once, after the last file. It reports success when nothing failed, which is also
        // the outcome for an empty list.
        d->finished(failed.empty(), failed);
    }
    void standIn(std::function<void(const std::vector<std::string>&,
                                    const std::shared_ptr<DeleteFilesProgressProtocol>&)>
                     answer) {
        // Replaces whatever handler was set before, so a test can call standIn again after SetUp,
        // as long as it does so before the click that starts the run. The stamps are ignored here.
        ShredService::setWardenShredFiles(
            [this, answer](const std::vector<std::string>& urls, const std::vector<std::string>&,
                           const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
                // Recorded at the handover, before the answer runs, so sent shows that a run
                // reached Warden even when the answer never reports.
                sent.push_back(urls);
                // The list and the protocol object are captured by value: the handler has returned
                // by the time the block runs, and its reference parameters may no longer be valid.
                warden_.async([answer, urls, d] { answer(urls, d); });
            });
    }

    // Creates the missing parent folders and overwrites a file that is already there. The length
    // of contents is the file's size, which the tests on freed space add up; the default is 4
    // bytes.
    fs::path write(const std::string& relative, const std::string& contents = "data") {
        const fs::path p = home / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << contents;
        return p;
    }
    void toDetail() {
        chooseModule();
        bottomOverview->scanBtn->performClick();
        QApplication::processEvents();
        // A failed ASSERT in a helper returns from the helper and not from the test, which then
        // goes on and fails again at its own checks.
        ASSERT_EQ(split->currentRightTopController, "Shredder Detail");
    }
    // Add Files answered with these items; waits until the pass has been handled.
    void pick(const std::vector<fs::path>& items, ModalResponse response = modalResponseOK) {
        std::vector<std::string> urls;
        for (const fs::path& p : items)
            urls.push_back(fileURL(p));
        // The URLs are set even when the response is Cancel. The cancel check therefore shows that
        // the response itself stops the pass, not an empty selection.
        OpenPanel::setPresenter([this, urls, response](OpenPanel& panel) {
            // Copied before the URLs are filled in, so the copy shows the options as the Add Files
            // code set them.
            panelSeen = panel;
            panel.setURLs(urls);
            return response;
        });
        // sizing is already 0 before the panel opens, so it cannot show by itself that the pass
        // has run. Emptying panelSeen makes the wait below hold out for this panel and not be met
        // by an earlier one.
        panelSeen.reset();
        topDetail->addFileBtn->performClick();
        settle([this] { return panelSeen.has_value() && ShredService::sizing == 0; });
    }
    std::string countLine() const { return bottomDetail->selectItemNumberAndSizeLabel->stringValue(); }
    void runToEnd() {
        // Returns at once if no run is under way, so it has to follow the click. That works
        // because scanning is set before performClick returns.
        settle([this] { return !bottomDetail->scanning; });
    }

    fs::path home;
    // One entry per list handed over, in order; empty as long as no run has got as far as Warden.
    std::vector<std::vector<std::string>> sent;
    std::optional<OpenPanel> panelSeen;

private:
    // Answers run here and not inside the handler call, so the handler returns before the reports
    // come, and a slow answer does not hold up the code that handed over the list.
    DispatchQueue warden_{"test-warden"};
};

} // namespace

TEST_F(ShredderScreensTest, TheOverviewIntroducesTheModuleAndSelectFilesOpensTheDetail) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Shredder Overview");
    EXPECT_EQ(topOverview->titleLabel->stringValue(), "Shredder");
    EXPECT_EQ(topOverview->descLabel->stringValue(),
              "Destroy files and folders so that they cannot be recovered");
    EXPECT_FALSE(topOverview->animationView->isVisible());
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Select Files");
    EXPECT_TRUE(bottomOverview->scanBtn->isEnabled());
    shoot("shredder-overview.png");

    bottomOverview->scanBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Shredder Detail");
    EXPECT_EQ(split->currentRightBottomController, "Shredder Detail");
    EXPECT_EQ(RightSplitController::viewStatusDict["Shredder"], 1);
    // count is asked first because operator[] would add the missing key to the shared map.
    EXPECT_EQ(SystemStatusService::scanDict.count("Shredder") ? SystemStatusService::scanDict["Shredder"] : 0,
              0)
        << "nothing is scanned";
    settle();
    EXPECT_EQ(countLine(), "0 File , 0 Folder Selected");
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    EXPECT_EQ(topDetail->addFileBtn->title(), "Add Files");
    EXPECT_EQ(topDetail->deselectBtn->title(), "Deselect");
    EXPECT_FALSE(topDetail->reloadLogo->isVisible());

    bottomDetail->backBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Shredder Overview");
}

TEST_F(ShredderScreensTest, PickedItemsFromThePanelFillTheListAndTheBar) {
    toDetail();
    // The space and the percent sign are both escaped in a file URL, so the title checked below is
    // right only if the name has been decoded.
    const fs::path file = write("Documents/report 50%.pdf", "pdf");
    const fs::path folder = home / "Projects";
    write("Projects/a.txt");
    write("Projects/deep/b.txt");

    pick({file}, modalResponseCancel);
    ASSERT_TRUE(panelSeen);
    EXPECT_TRUE(panelSeen->canChooseFiles && panelSeen->canChooseDirectories);
    EXPECT_TRUE(panelSeen->allowsMultipleSelection);
    EXPECT_FALSE(panelSeen->showsHiddenFiles);
    EXPECT_EQ(ShredService::numberOfRows(), 0) << "a cancelled panel changes nothing";

    // The folder is picked first and still lands in row 1, which shows that the rows do not follow
    // the order of picking.
    pick({folder, file});
    ASSERT_EQ(topDetail->shredTableView->numberOfRows(), 2);
    EXPECT_EQ(topDetail->shredTableView->selectedRowIndexes(), IndexSet{0});
    EXPECT_EQ(topDetail->removeIndex, 0);
    EXPECT_EQ(countLine(), "1 File , 1 Folder Selected");
    EXPECT_TRUE(bottomDetail->shredBtn->isEnabled());
    EXPECT_FALSE(topDetail->reloadLogo->isVisible());
    EXPECT_TRUE(topDetail->addFileBtn->isEnabled());

    QApplication::processEvents();
    auto* first = dynamic_cast<ShredCellView*>(topDetail->shredTableView->view(0));
    auto* second = dynamic_cast<ShredCellView*>(topDetail->shredTableView->view(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->categoryTitle->stringValue(), "report 50%.pdf")
        << "files come first, named once decoded";
    EXPECT_EQ(first->categoryDescription->stringValue(), HostPaths::unresolve(file.string()));
    EXPECT_EQ(second->categoryTitle->stringValue(), "Projects");
    EXPECT_EQ(first->path, file.string());
    // Makes the workspace answer that it could not show the item, which is what leads showFolder
    // to the error alert checked below.
    setWorkspaceAnswer(false);
    second->showFolder();
    ASSERT_EQ(workspaceCalls.size(), 1u);
    EXPECT_EQ(workspaceCalls[0], "select " + folder.string() + " root=");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "ERROR");
    EXPECT_EQ(alerts[0].informative, "This file can not be opened!");
    shoot("shredder-detail.png");
}

TEST_F(ShredderScreensTest, RefusedItemsAreToldAndAnItemOutsideTheHomeEndsThePass) {
    toDetail();
    const fs::path a = write("a.txt");
    const fs::path c = write("c.txt");
    const fs::path outside = temp.writeFile("/Users/Shared/theirs.txt", 2);
    fs::create_symlink(a, home / "to-a");

    // The pass stops at the second item: a is already added, c is never reached, and the step that
    // selects row 0 at the end of a full pass is skipped. The buttons must still come back,
    // because sizing has ended.
    pick({a, outside, c});
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(a)})
        << "the third item is not looked at";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Error");
    EXPECT_EQ(alerts[0].informative, ShredService::outsideHomeMessage());
    EXPECT_TRUE(topDetail->shredTableView->selectedRowIndexes().empty()) << "no closing step";
    EXPECT_TRUE(topDetail->addFileBtn->isEnabled() && topDetail->deselectBtn->isEnabled());
    EXPECT_FALSE(topDetail->reloadLogo->isVisible());
    EXPECT_TRUE(bottomDetail->shredBtn->isEnabled()) << "the pass has ended";

    alerts.clear();
    // Here the refusals do not stop the pass: a is refused as already listed, to-a as a link, and
    // c is added. That leaves two rows, a and c, and this time row 0 is selected.
    pick({a, home / "to-a", c});
    ASSERT_EQ(alerts.size(), 2u) << "one alert per refused item, the rest still handled";
    EXPECT_EQ(alerts[0].informative, SettingInfo::valueOf("shred_sameFile_text"));
    EXPECT_EQ(alerts[1].informative,
              HostPaths::unresolve((home / "to-a").string()) + " is a link and can't be shredded");
    EXPECT_EQ(ShredService::numberOfRows(), 2);
    EXPECT_EQ(topDetail->shredTableView->selectedRowIndexes(), IndexSet{0});
}

// The home folder itself is refused for what it is, and the items after it are still handled.
// Under the root Add Files opens the panel's own dialog in the interface language: a link is
// listed as one and refused before it is opened, and what is selected is what is added.
TEST_F(ShredderScreensTest, ThePanelUnderTheRootListsLinksAsLinksAndAddsTheSelection) {
    toDetail();
    // Set before the click because the panel takes its texts when it is built. No presenter is set
    // in this test, so the real dialog opens.
    LeftTableViewController::languageBundle = screens::languageFolder("fr");
    topDetail->addFileBtn->performClick();
    QApplication::processEvents();
    RootedOpenDialog* panel = screens::shownOpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->openButton->text().toStdString(), "Ouvrir");
    EXPECT_EQ(panel->cancelButton->text().toStdString(), "Annuler");
    const std::string macHome = HostPaths::unresolve(home.string());
    const auto places = panel->places->findItems("Bureau", Qt::MatchExactly);
    ASSERT_EQ(places.size(), 1u);
    // The Qt signal is called directly in place of a mouse click. The place is labelled in French,
    // but the folder it opens keeps its name on disk.
    panel->places->itemClicked(places[0]);
    ASSERT_EQ(panel->folder(), macHome + "/Desktop");

    const auto links = panel->entries->findItems("Installer", Qt::MatchExactly);
    ASSERT_EQ(links.size(), 1u) << "the sample's link to the installer, not shown as a file or folder";
    const std::string refusal =
        macHome + "/Desktop/Installer est un lien, et les liens ne sont pas suivis ici.";
    EXPECT_EQ(links[0]->toolTip().toStdString(), refusal);
    panel->entries->setCurrentItem(links[0]);
    EXPECT_TRUE(panel->grab().save(
        QString::fromStdString(screens::screenshotPath("shredder-open-panel.png").string())));
    // Activating an entry stands for a double click or Enter. For a link it must end in the alert
    // and leave the list empty.
    panel->entries->itemActivated(links[0]);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, refusal);
    EXPECT_TRUE(ShredService::shredFile.empty());

    const auto todo = panel->entries->findItems("todo.txt", Qt::MatchExactly);
    ASSERT_EQ(todo.size(), 1u);
    panel->entries->setCurrentItem(todo[0]);
    EXPECT_EQ(panel->pathField->text().toStdString(), macHome + "/Desktop/todo.txt");
    panel->openButton->click();
    // sizing is 0 before the pass has started as well, so the wait also asks for an entry in the
    // list.
    settle([] { return ShredService::sizing == 0 && !ShredService::shredFile.empty(); });
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(home / "Desktop" / "todo.txt")});
}

TEST_F(ShredderScreensTest, TheHomeFolderItselfIsRefusedAsSuch) {
    toDetail();
    const fs::path a = write("a.txt");
    const fs::path c = write("c.txt");
    // The refused item sits in the middle on purpose: unlike an item outside the home folder, it
    // must not keep c from being added.
    pick({a, home, c});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Error");
    EXPECT_EQ(alerts[0].informative, "The home folder itself cannot be shredded.");
    EXPECT_EQ(ShredService::shredFile, (std::set<std::string>{fileURL(a), fileURL(c)}));
    EXPECT_EQ(topDetail->shredTableView->selectedRowIndexes(), IndexSet{0}) << "the pass ends as usual";
}

TEST_F(ShredderScreensTest, DeselectTakesTheRowLastChosenOffTheList) {
    toDetail();
    // With an empty list there is no row to remove, so the click must give the alert instead of
    // using an index that points nowhere.
    topDetail->deselectBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Error");
    EXPECT_EQ(alerts[0].informative, "Choose an item to take off the list.");

    const fs::path f1 = write("f1"), f2 = write("f2"), f3 = write("f3");
    pick({f1, f2, f3});
    // Choosing row 2 moves removeIndex with it, so f3 goes and f1 and f2 stay. Afterwards the
    // selection is back on row 0.
    topDetail->shredTableView->userSelectRow(2);
    EXPECT_EQ(topDetail->removeIndex, 2);
    topDetail->deselectBtn->performClick();
    settle();
    EXPECT_EQ(ShredService::shredFile, (std::set<std::string>{fileURL(f1), fileURL(f2)}));
    EXPECT_EQ(topDetail->shredTableView->selectedRowIndexes(), IndexSet{0});
    EXPECT_EQ(countLine(), "2 File , 0 Folder Selected");

    topDetail->shredTableView->userSelectRow(1);
    const fs::path f4 = write("f4");
    pick({f4});
    EXPECT_EQ(topDetail->removeIndex, 0) << "the added batch selects row 0 and Deselect acts on it";
    // The list holds f1, f2 and f4. Three clicks with no wait between them empty it only if
    // removeIndex points at a valid row again as soon as each click returns.
    topDetail->deselectBtn->performClick();
    topDetail->deselectBtn->performClick();
    topDetail->deselectBtn->performClick();
    settle();
    EXPECT_EQ(ShredService::numberOfRows(), 0);
    EXPECT_EQ(countLine(), "0 File , 0 Folder Selected");
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    EXPECT_TRUE(fs::exists(f1) && fs::exists(f4)) << "nothing on disk is touched";
}

TEST_F(ShredderScreensTest, AConfirmedShredEndsOnTheCleanDoneScreensWithWhatWasFreed) {
    toDetail();
    const fs::path file = write("secret.txt", "12345");
    write("Old/one", "12");
    write("Old/two/three", "123");
    pick({file, home / "Old"});
    // Written after the folder was picked and sized, so it is shredded and counted only if the
    // folder is read again when the run starts.
    const fs::path late = write("Old/late", "1234");

    answer = alertSecondButtonReturn;
    bottomDetail->shredBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    EXPECT_EQ(alerts[0].informative, SettingInfo::valueOf("delete_shred_title"));
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Confirm", "Cancel"}));
    settle();
    EXPECT_TRUE(sent.empty()) << "declined";
    EXPECT_FALSE(bottomDetail->scanning);

    answer = alertFirstButtonReturn;
    bottomDetail->shredBtn->performClick();
    EXPECT_TRUE(bottomDetail->scanning);
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    EXPECT_EQ(bottomDetail->shredBtn->title(), "Shredding…");
    runToEnd();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 4u) << "the file added after the choice goes too";
    EXPECT_FALSE(fs::exists(late));
    EXPECT_FALSE(fs::exists(home / "Old"));
    EXPECT_EQ(ShredService::numberOfRows(), 0);
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), "Shred Done");
    EXPECT_EQ(bottomDetail->shredBtn->title(), "Shred");
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    // 5 bytes from secret.txt, 2 and 3 from the files first in Old, and 4 from late make 14.
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 5 + 2 + 3 + 4);
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, ShredService::moduleIndex);
    EXPECT_EQ(alerts.size(), 2u) << "the two confirmations and nothing more to tell";
}

TEST_F(ShredderScreensTest, WhatWardenFailsIsToldAndStaysChosenAndOnlyTheRestIsFreed) {
    toDetail();
    const fs::path good = write("good", "1234");
    const fs::path bad = write("bad", "12");
    const fs::path folder = home / "Keep";
    const fs::path stuck = write("Keep/stuck", "123");
    pick({good, bad, folder});
    // The failing set is built by value when the lambda is made, while the files are still there,
    // and it travels with the lambda to the queue.
    standIn([failing = std::set<std::string>{fileURL(bad), fileURL(stuck)}](
                const std::vector<std::string>& urls, const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
        shredAll(urls, d, failing);
    });
    bottomDetail->shredBtn->performClick();
    runToEnd();
    // Only good counts, with its 4 bytes; bad (2) and stuck (3) are still on disk. Keep stays
    // listed as a folder because a file in it failed.
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 4);
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(bad)});
    EXPECT_EQ(ShredService::shredDict.count(fileURL(folder)), 1u);
    EXPECT_TRUE(fs::exists(stuck));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Items that could not be shredded and stay on the list: 2");
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), SettingInfo::valueOf("delete_fail_shred_title"));
}

TEST_F(ShredderScreensTest, ARunThatHearsNothingEndsAsFailedAndTellsTheUser) {
    toDetail();
    const fs::path file = write("waiting", "1");
    pick({file});
    // Shortened before the click so that the run gives up after 200 ms. The alert's wording is
    // fixed and does not follow this value.
    ShredderBottomDetailController::reportTimeout = std::chrono::milliseconds(200);
    std::shared_ptr<DeleteFilesProgressProtocol> held;
    standIn([&held](const std::vector<std::string>&, const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
        // Keeps the protocol object alive past the end of the run, so that the late reports below
        // have something to be sent to.
        held = d;
    });
    bottomDetail->shredBtn->performClick();
    runToEnd();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(
        alerts[1].informative,
        "No report came from the shred for a minute. What was not reported shredded stays on the list.");
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(file)});
    EXPECT_TRUE(bottomDetail->shredBtn->isEnabled());
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 0);

    // A report that comes after the run has ended changes nothing.
    ASSERT_TRUE(held);
    // Taken as part of the run, these two reports would drop the file from the list and end the
    // run a second time. The list and the number of alerts must stay as they were.
    held->processed(fileURL(file), 0);
    held->finished(true, {});
    settle();
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(file)});
    EXPECT_EQ(alerts.size(), 2u);
}

// A file that takes Warden longer than the time without a report, while Warden says it is still
// being overwritten: the run goes on and ends as Warden ends it.
TEST_F(ShredderScreensTest, ALongFileThatWardenSaysIsStillUnderWayKeepsTheRunAlive) {
    toDetail();
    const fs::path big = write("big.mov", "123456");
    const fs::path other = write("other.txt", "12");
    pick({big, other});
    ShredderBottomDetailController::reportTimeout = std::chrono::milliseconds(200);
    standIn([](const std::vector<std::string>& urls, const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
        // Ten waits of 60 ms come to 600 ms, three times the limit, while the gap between two
        // reports stays well below 200 ms. The run survives only if each processing report starts
        // the time again.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            d->processing(urls.front());
        }
        shredAll(urls, d, {});
    });
    bottomDetail->shredBtn->performClick();
    runToEnd();
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), "Shred Done");
    EXPECT_EQ(ShredService::numberOfRows(), 0);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 6 + 2);
    EXPECT_EQ(alerts.size(), 1u) << "only the confirmation";
    EXPECT_FALSE(fs::exists(big));
}

TEST_F(ShredderScreensTest, ShredWaitsWhileItemsAreBeingAddedAndWhileARunGoesOn) {
    toDetail();
    pick({write("one")});
    settle();
    ASSERT_TRUE(bottomDetail->shredBtn->isEnabled());

    // Raised by hand to act as a pass that is still sizing. It has to be lowered again before the
    // next pick, which waits for 0.
    ++ShredService::sizing;
    bottomDetail->updateShredButtonStatus();
    settle();
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    // Called directly, past the disabled button, to show that the action refuses by itself while
    // items are being sized.
    bottomDetail->shredAction(*bottomDetail->shredBtn);
    EXPECT_TRUE(alerts.empty()) << "no run is offered while the list is being sized";
    --ShredService::sizing;
    bottomDetail->updateShredButtonStatus();
    settle();
    EXPECT_TRUE(bottomDetail->shredBtn->isEnabled());

    // During a run a change of the list does not enable Shred.
    standIn([](const std::vector<std::string>&, const std::shared_ptr<DeleteFilesProgressProtocol>&) {});
    bottomDetail->shredBtn->performClick();
    settle([this] { return !sent.empty(); });
    pick({write("two")});
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    // Showing the screen again must not reset the button while the run is open.
    bottomDetail->viewWillAppear();
    settle();
    EXPECT_FALSE(bottomDetail->shredBtn->isEnabled());
    EXPECT_EQ(bottomDetail->shredBtn->title(), "Shredding…");
}

// The confirmation as the user sees it: the real dialog over the detail screen.
TEST_F(ShredderScreensTest, ScreenshotOfTheConfirmation) {
    toDetail();
    pick({write("Documents/tax 2025.pdf"), write("Pictures/Holiday/beach.jpg").parent_path()});
    standIn([](const std::vector<std::string>&, const std::shared_ptr<DeleteFilesProgressProtocol>&) {});
    Alert::setPresenter(nullptr);
    QApplication::processEvents();
    // Taken before the click, which does not return while the modal dialog is up. The dialog is
    // grabbed separately and painted over this image.
    const QImage screen = window->grab().toImage();
    bool seen = false;
    // Has to be set before the click: it fires inside the dialog's own event loop. If no message
    // box is up by then, seen stays false and the test fails at its check.
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = true;
        QImage shot = screen;
        QPainter painter(&shot);
        const QImage dialog = box->grab().toImage();
        // Centres the dialog: one 400 wide on a screen 1000 wide starts at x = 300.
        painter.drawImage((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2, dialog);
        // The painter has to let go of the image before it is saved.
        painter.end();
        shot.save(QString::fromStdString(screens::screenshotPath("shredder-confirmation.png").string()));
        // Pressing Cancel closes the dialog, which lets performClick below return without a run
        // having started.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Cancel") b->click();
    });
    bottomDetail->shredBtn->performClick();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(bottomDetail->scanning) << "cancelled";
}

TEST_F(ShredderScreensTest, AShredThatCannotStartSaysWhyAndLeavesTheListAsItWas) {
    toDetail();
    const fs::path file = write("kept", "1");
    pick({file});
    standIn([](const std::vector<std::string>&, const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
        // Sent in place of finished, with no processed report before it. The run has to end on
        // this call alone, with the reason passed on in the second alert.
        d->installFail("The administrator's password was not given.");
    });
    bottomDetail->shredBtn->performClick();
    runToEnd();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative,
              "The shred could not start: The administrator's password was not given.");
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(file)});
    // The run's own list must be empty again while the user's choice stays, so that Shred can be
    // pressed once more.
    EXPECT_TRUE(ShredService::shred.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(bottomDetail->shredBtn->isEnabled());
    EXPECT_EQ(split->currentRightTopController, "Shredder Detail");
}
