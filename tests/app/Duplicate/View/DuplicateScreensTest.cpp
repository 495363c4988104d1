// The Duplicate screens in the real frame, offscreen, over the sample home's Documents: the scan
// to 100%, the kind buttons and their switch, the pie of all kinds, the per-kind pane's ticks,
// search, sort and select-alls addressed by finder, the preview, the folder choice, and a clean
// on real files that leaves the copy the user unticked. Screenshots go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomOverViewController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Duplicate/All/DuplicateTopAllKindController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTabSwitchController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTopDetailController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTopOverviewController.hpp"
#include "app/Controller/Right/Top/Duplicate/OtherKind/DuplicateTopKindController.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/Duplicate/View/DuplicateCellView.hpp"
#include "app/FolderInfo.hpp"
#include "app/PathText.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/graphics/PieChartView.hpp"
#include "platform/reporting/ReportingKit.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

using S = DuplicateService;
using Switch = DuplicateTabSwitchController;

namespace {

// The module's live table, not a copy: the tests read here what the screens wrote, and some change
// it behind the screens' back. A reference to one of its groups holds only until a scan or a clean
// rebuilds the table.
std::vector<Category>& groups() {
    return *AppModuleService::appModules()[S::moduleIndex].categories;
}

// Adds to the shared module fixture the ways into the Duplicate detail: the switch, its two panes
// and the check boxes in their rows. The tests press the real buttons and then compare three
// places that must agree: the module's table from groups(), the pane's own list in cate, and what
// the controls show.
class DuplicateScreensTest
    : public screens::ModuleScreens<DuplicateTopOverviewController, DuplicateTopDetailController,
                                    DuplicateBottomOverViewController, DuplicateBottomDetailController> {
protected:
    DuplicateScreensTest() : ModuleScreens(S::moduleIndex, "Duplicate", 1080, 720) {}

    void SetUp() override {
        // Both names are static and outlive a test, so a kind left by one test would carry over
        // into the next. They are put back before the base sets up, so that what it builds starts
        // on All, and again after the base has torn down.
        Switch::currentToName = "All";
        Switch::currentToKind = "";
        ModuleScreens::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so without this
        // check the lines below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        S::setPath(FolderInfo::getUserHomeDirectory() + "/Documents");
        S::size = 0;
    }
    void TearDown() override {
        // The presenters the tests install capture their local variables by reference, and those
        // are gone once the test body returns. The presenter is dropped first, before the rest of
        // the teardown can reach it.
        OpenPanel::setPresenter(nullptr);
        ModuleScreens::TearDown();
        Switch::currentToName = "All";
        Switch::currentToKind = "";
    }

    // The children are found by position: the switch is the first child of the detail, and within
    // it the pie is child 0 and the kind pane child 1, the same numbers selectedTabViewItemIndex
    // gives. A changed order makes the cast give null.
    Switch* kinds() const { return dynamic_cast<Switch*>(topDetail->child(0)); }
    DuplicateTopAllKindController* pie() const {
        return dynamic_cast<DuplicateTopAllKindController*>(kinds()->child(0));
    }
    DuplicateTopKindController* pane() const {
        return dynamic_cast<DuplicateTopKindController*>(kinds()->child(1));
    }

    // The row is scrolled into view and the pending events are handled before its cell is asked
    // for. Null means the row has no such cell, which callers assert on. They ask again after a
    // sort or a tick rather than keep the pointer, since the rows may have been drawn anew.
    Button* groupBox(std::int64_t row) {
        pane()->categoryView->scrollRowToVisible(row);
        QApplication::processEvents();
        auto* cell = dynamic_cast<DuplicateCellView*>(pane()->categoryView->view(row));
        return cell ? cell->categoryCheck.data() : nullptr;
    }
    // The row counts the copies shown for the selected group, so a group must be selected first.
    // While a search is on, the row is a place in the filtered list and not in the group's files.
    Button* fileBox(std::int64_t row) {
        pane()->detailView->scrollRowToVisible(row);
        QApplication::processEvents();
        auto* cell = dynamic_cast<DetailCellView*>(pane()->detailView->view(row));
        return cell ? cell->detailCheck.data() : nullptr;
    }
    // The preview arrives later than the selection, so a picture read without this wait could be
    // the one before. The assertion leaves only this helper: after a timeout the test goes on,
    // marked as failed.
    void waitForPreview() {
        ASSERT_TRUE(
            MainQueue::drainUntil([this] { return !pane()->previewPending(); }, std::chrono::seconds(10)));
        QApplication::processEvents();
    }
    // Selects the row of the group with a copy of that name; its finder.
    std::int64_t showGroupHolding(const std::string& name) {
        // Searches the pane's own list, whose index is the row on screen, sorted or not. The value
        // returned is the finder instead, the group's index in groups(), so a caller can reach the
        // group after the rows have moved.
        for (std::size_t i = 0; i < pane()->cate->size(); ++i)
            for (const auto& f : (*pane()->cate)[i].files)
                if (f->name == name) {
                    pane()->categoryView->userSelectRow(static_cast<std::int64_t>(i));
                    return *(*pane()->cate)[i].finder;
                }
        ADD_FAILURE() << "no group holds " << name;
        return -1;
    }
    // The groups of the module of one kind, as the finder sorts them.
    static std::size_t countOf(S::duplicateKind kind) {
        // isKind gives a truth value, which adds 1 for a group of the kind and 0 for another.
        std::size_t n = 0;
        for (const Category& c : groups())
            n += S::isKind(c.type, kind);
        return n;
    }
    // chooseItem takes a position in the menu while the tests know items by tag, so the tag is
    // turned into a position here. In the sort menu tag 2 is the size key and tag 6 the descending
    // direction.
    std::int64_t itemOf(PopUpButton& list, std::int64_t tag) {
        for (std::size_t i = 0; i < list.itemArray().size(); ++i)
            if (list.itemArray()[i].tag == tag) return static_cast<std::int64_t>(i);
        return -1;
    }

    // The tests compare English words such as "Scan" and "Confirmation". LANGUAGE, LC_ALL and
    // LC_MESSAGES outrank LANG when a message language is picked, so they are named here along
    // with it. As a member it is in force before SetUp runs.
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};
};

} // namespace

TEST_F(DuplicateScreensTest, ScanEndsAtAHundredAndShowsThePieOfAllKinds) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Duplicate Overview");
    EXPECT_EQ(topOverview->selectPathBtn->title(), PathText::shown(S::path(), 60));
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    shoot("duplicate-overview.png");

    bottomOverview->scanBtn->performClick();
    // Read straight after the click and before waiting, so the mark of a running scan has to be
    // set by the press itself and not by the work it starts.
    EXPECT_EQ(SystemStatusService::scanDict["Duplicate"], 1);
    waitForScan();
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
    EXPECT_EQ(split->currentRightTopController, "Duplicate Detail");
    // Fourteen groups of two to four copies; the traps, the hidden copy and the copy inside a
    // package make none.
    ASSERT_EQ(groups().size(), 14u);
    for (const Category& c : groups()) {
        // Fewer than two copies would be no duplicate at all.
        EXPECT_GE(c.files.size(), 2u) << c.title;
        EXPECT_LE(c.files.size(), 4u) << c.title;
        for (const auto& f : c.files) {
            EXPECT_EQ(f->url.path().find("/Traps/"), std::string::npos) << f->url.path();
            EXPECT_EQ(f->url.path().find("/.hidden/"), std::string::npos) << f->url.path();
            EXPECT_EQ(f->url.path().find("Tool.app"), std::string::npos) << f->url.path();
        }
    }
    // The five counts add up to the fourteen groups (2 + 2 + 4 + 1 + 5), so no group is left out
    // of the kinds or counted under two of them.
    EXPECT_EQ(countOf(S::duplicateKind::video), 2u);
    EXPECT_EQ(countOf(S::duplicateKind::music), 2u);
    EXPECT_EQ(countOf(S::duplicateKind::image), 4u);
    EXPECT_EQ(countOf(S::duplicateKind::documents), 1u);
    EXPECT_EQ(countOf(S::duplicateKind::other), 5u);

    // The frame starts on All with its mark; the pie has one slice per kind, in kind order, with
    // the theme's colours by position.
    EXPECT_EQ(Switch::currentToName, "All");
    EXPECT_EQ(kinds()->selectedTabViewItemIndex(), 0u);
    EXPECT_TRUE(topDetail->allKindBtn->image().has_value());
    EXPECT_FALSE(topDetail->videoKindBtn->image().has_value());
    const auto& data = pie()->allView->data();
    ASSERT_TRUE(data && data->dataSets.size() == 1);
    const PieChartDataSet& set = data->dataSets.front();
    std::vector<std::pair<std::string, double>> slices;
    for (const PieChartDataEntry& e : set.entries)
        slices.emplace_back(e.label, e.value);
    // A slice's value is the kind's number of groups, the same numbers as countOf gave above, and
    // not its files or bytes.
    EXPECT_EQ(slices, (std::vector<std::pair<std::string, double>>{
                          {"video", 2}, {"music", 2}, {"image", 4}, {"documents", 1}, {"other", 5}}));
    ASSERT_EQ(set.colors.size(), 5u);
    EXPECT_EQ(set.colors[0], UIInfo::nsColor("charts-color-1"));
    EXPECT_EQ(set.sliceSpace, 5);
    EXPECT_FALSE(data->drawValues);
    EXPECT_EQ(pie()->allView->holeRadiusPercent, 0);
    EXPECT_EQ(pie()->legendLabels(),
              (std::vector<std::string>{"video", "music", "image", "documents", "other"}))
        << "one legend line per slice";
    EXPECT_TRUE(pie()->allView->isAnimating());
    // The pie is brought to its final state before the shot, which would otherwise catch it partly
    // drawn.
    pie()->allView->finishAnimation();
    shoot("duplicate-all.png");
    // A click on a slice changes nothing.
    ASSERT_TRUE(pie()->allView->chartValueSelected);
    pie()->allView->chartValueSelected(*pie()->allView, 2);
    EXPECT_EQ(Switch::currentToName, "All");
    EXPECT_EQ(kinds()->selectedTabViewItemIndex(), 0u);
}

TEST_F(DuplicateScreensTest, TheKindButtonsSwitchPanesAndRefuseAnEmptyKind) {
    scanToDetail();
    topDetail->videoKindBtn->performClick();
    // The five kinds share one tab, named "Other Kind", and currentToKind says which of them fills
    // it. Going from one kind to another therefore changes the kind and leaves the tab index at 1.
    EXPECT_EQ(Switch::currentToName, "Other Kind");
    EXPECT_EQ(Switch::currentToKind, "Video");
    EXPECT_EQ(kinds()->selectedTabViewItemIndex(), 1u);
    EXPECT_TRUE(topDetail->videoKindBtn->image().has_value());
    EXPECT_FALSE(topDetail->allKindBtn->image().has_value());
    EXPECT_EQ(pane()->categoryView->numberOfRows(), 2);

    // Another kind reloads in place, from the first group.
    pane()->categoryView->userSelectRow(1);
    // Row 1 is selected first so that the reset shows. The documents have one group, so a row of 1
    // carried over from the videos would point past the end of the new list.
    EXPECT_EQ(pane()->categoryRow, 1);
    topDetail->ducumentKindBtn->performClick();
    EXPECT_EQ(Switch::currentToKind, "Ducoument");
    EXPECT_EQ(pane()->categoryRow, 0);
    EXPECT_EQ(pane()->categoryView->numberOfRows(), 1);
    EXPECT_EQ(pane()->categoryView->selectedRow(), 0);

    // A kind that lost its groups is refused, and nothing moves.
    auto& all = groups();
    // The four image groups are taken out of the module's table directly, without telling the
    // screens, so the button has to look at the table when it is pressed. Ten groups of the other
    // kinds stay.
    std::vector<Category> kept;
    for (const Category& c : all)
        if (!S::isKind(c.type, S::duplicateKind::image)) kept.push_back(c);
    all = kept;
    topDetail->imageKindBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, UIUtil::localizedString("Error"));
    EXPECT_EQ(alerts[0].informative, UIUtil::localizedString(S::emptyCateDesc));
    EXPECT_EQ(Switch::currentToKind, "Ducoument");
    EXPECT_TRUE(topDetail->ducumentKindBtn->image().has_value());
    EXPECT_FALSE(topDetail->imageKindBtn->image().has_value());

    // All never refuses; the marked button again does nothing.
    topDetail->allKindBtn->performClick();
    EXPECT_EQ(Switch::currentToName, "All");
    EXPECT_EQ(kinds()->selectedTabViewItemIndex(), 0u);
    topDetail->allKindBtn->performClick();
    // The count is still the one alert of the refused kind, so neither press of All raised
    // another.
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(DuplicateScreensTest, TicksSearchSortAndSelectAllGoByFinder) {
    scanToDetail();
    topDetail->imageKindBtn->performClick();
    auto* p = pane();
    ASSERT_TRUE(p->cate);
    ASSERT_EQ(p->cate->size(), 4u);
    // The image groups sit among the others: rows and finders differ.
    std::vector<std::int64_t> finders;
    for (const Category& c : *p->cate)
        finders.push_back(*c.finder);
    // If the finders were 0 to 3, a screen that mixed up rows and finders would still write to the
    // right groups and the checks below would prove nothing.
    EXPECT_NE(finders, (std::vector<std::int64_t>{0, 1, 2, 3}));

    // A group's box writes the group at its finder, all its copies, and selects the row.
    Button* box = groupBox(1);
    ASSERT_NE(box, nullptr);
    box->performClick();
    const Category& ticked = groups()[static_cast<std::size_t>(finders[1])];
    // A group's state sums up its copies' ticks: 1 when all are ticked, 0 when none is and -1 when
    // some are. A copy itself has just 0 or 1 in checked.
    EXPECT_EQ(ticked.state, 1);
    for (const auto& f : ticked.files)
        EXPECT_EQ(f->checked, 1) << f->name;
    EXPECT_EQ(p->categoryRow, 1);
    EXPECT_EQ(p->categoryView->selectedRowIndexes(), IndexSet{1});
    EXPECT_EQ(p->detailView->numberOfRows(), static_cast<std::int64_t>(ticked.files.size()));
    // The other kinds' groups are looked at as well, since a tick written by row instead of by
    // finder would land on one of them.
    for (std::size_t i = 0; i < groups().size(); ++i)
        if (static_cast<std::int64_t>(i) != finders[1]) {
            EXPECT_EQ(groups()[i].state, 0) << i;
        }

    // A copy's box: the group of the outline goes mixed.
    p->categoryView->userSelectRow(0);
    // Row 0 belongs to a group not touched so far, so one tick among its two or more copies has to
    // give the mixed state.
    Button* copy = fileBox(0);
    ASSERT_NE(copy, nullptr);
    copy->performClick();
    const Category& first = groups()[static_cast<std::size_t>(finders[0])];
    EXPECT_EQ(first.files.front()->checked, 1);
    EXPECT_EQ(first.state, -1);
    EXPECT_EQ((*p->cate)[0].state, -1) << "the table reads the group again";

    // Sorted by size, descending: the largest group first; a copy's tick after the sort still
    // reaches the group the outline shows.
    p->sortBtn->chooseItem(itemOf(*p->sortBtn, 2));
    p->sortBtn->chooseItem(itemOf(*p->sortBtn, 6));
    for (std::size_t i = 1; i < p->cate->size(); ++i)
        EXPECT_GE((*p->cate)[i - 1].size, (*p->cate)[i].size);
    p->categoryView->userSelectRow(2);
    // Taken from the sorted list, because the finders gathered at the start are in the order
    // before the sort. The second copy can be asked for without a check of the count, as a group
    // has at least two.
    const std::int64_t shown = *(*p->cate)[2].finder;
    Button* later = fileBox(1);
    ASSERT_NE(later, nullptr);
    later->performClick();
    EXPECT_EQ(groups()[static_cast<std::size_t>(shown)].files[1]->checked, 1);
    EXPECT_EQ(*(*p->cate)[static_cast<std::size_t>(p->categoryRow)].finder, shown)
        << "the selection stays on the group shown";

    // The search keeps the copies whose names hold the text, case aside; select-all of copies
    // ticks the shown ones only.
    const std::int64_t withCopy = showGroupHolding("IMG_0001 copy.png");
    // Typed in capitals against a name in small letters, so the match has to ignore case.
    p->searchField->typeText("COPY");
    ASSERT_EQ(p->detailView->numberOfRows(), 1);
    EXPECT_EQ(p->detailDD->filterFiles.front()->name, "IMG_0001 copy.png");
    // The steps before may have left ticks in this group, so its copies are cleared by hand. What
    // is ticked afterwards then comes from the select-all alone.
    for (const auto& f : groups()[static_cast<std::size_t>(withCopy)].files)
        f->checked = 0;
    // The click turns the button over, so it is set to off first to be sure that the press
    // selects.
    p->selectDetailBtn->setState(StateOff);
    p->selectDetailBtn->performClick();
    EXPECT_EQ(p->selectDetailBtn->title(), "Deselect All");
    for (const auto& f : groups()[static_cast<std::size_t>(withCopy)].files)
        EXPECT_EQ(f->checked, f->name == "IMG_0001 copy.png" ? 1 : 0) << f->name;
    // The copies hidden by the search stay unticked, so the group is mixed although every copy on
    // screen is ticked.
    EXPECT_EQ(groups()[static_cast<std::size_t>(withCopy)].state, -1);
    p->searchField->typeText("");

    // Select-all of groups ticks every group of every kind.
    p->selectCategoryBtn->setState(StateOff);
    p->selectCategoryBtn->performClick();
    for (const Category& c : groups())
        EXPECT_EQ(c.state, 1) << c.title;
    // The bottom label must have followed the ticks without another step: the text for zero bytes
    // may no longer be in it.
    EXPECT_EQ(bottomDetail->selectItemNumberAndSizeLabel->stringValue().find(bytes(0)), std::string::npos);
    waitForPreview();
    shoot("duplicate-images.png");
}

// The image's name tells the outcomes apart: a decoded picture has none, a file that can't be
// decoded shows an icon with a name other than S::defaultIcon, and a file that is gone shows
// S::defaultIcon itself.
TEST_F(DuplicateScreensTest, ThePreviewShowsAPictureAndAnIconOtherwise) {
    scanToDetail();
    topDetail->imageKindBtn->performClick();
    showGroupHolding("IMG_0001 copy.png");
    waitForPreview();
    auto image = pane()->showImageView->image();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->name().empty()) << "a decoded picture, not a named image";
    EXPECT_GT(image->size().width, 100);

    topDetail->videoKindBtn->performClick();
    waitForPreview();
    image = pane()->showImageView->image();
    ASSERT_TRUE(image);
    EXPECT_NE(image->name(), S::defaultIcon);

    // A copy that begins like a picture but breaks off shows its own icon.
    topDetail->imageKindBtn->performClick();
    showGroupHolding("IMG_0001 copy.png");
    waitForPreview();
    // A shared pointer of its own keeps the entry alive for the steps below, whatever the pane
    // does with its list when it reloads.
    std::shared_ptr<FolderInfo> broken;
    for (const Category& g : *pane()->cate)
        for (const auto& f : g.files)
            if (f->url.lastPathComponent() == "IMG_0001 copy.png") broken = f;
    ASSERT_TRUE(broken);
    // The eight bytes are the PNG signature, so a look at the start of the file takes it for a
    // picture and only the decoding fails. The stream is a temporary that closes at the end of the
    // statement, so the bytes are in the file before the preview is asked for again.
    std::ofstream(broken->url.path(), std::ios::binary | std::ios::trunc)
        << std::string("\x89PNG\r\n\x1a\n", 8) << "and then nothing of a picture";
    pane()->reloadShowImageView(broken->url);
    waitForPreview();
    image = pane()->showImageView->image();
    ASSERT_TRUE(image);
    EXPECT_NE(image->name(), S::defaultIcon) << broken->url.path();

    // A copy gone since the scan shows the placeholder picture.
    topDetail->videoKindBtn->performClick();
    waitForPreview();
    const auto gone = (*pane()->cate)[0].files[1];
    std::filesystem::remove(gone->url.path());
    // The preview is asked for directly, as the group is already selected. The entry is still in
    // the list and only its file has gone, so the loss has to be noticed when the preview is made.
    pane()->reloadShowImageView(gone->url);
    waitForPreview();
    image = pane()->showImageView->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), S::defaultIcon);
}

TEST_F(DuplicateScreensTest, ChoosingAFolderStoresItAndTheNextPressScansIt) {
    scanToDetail();
    chooseModule();
    // With results at hand the way to the overview is the back button, and the scan button there
    // offers "Review" instead of a new scan.
    bottomDetail->backBtn->performClick();
    QApplication::processEvents();
    ASSERT_EQ(split->currentRightTopController, "Duplicate Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    const std::string music = S::path() + "/Duplicates/Music";
    std::vector<std::string> panels, refusals;
    // Stands in for the user at the panel: it notes how the panel was set up and then answers it.
    // Each option that is on adds a word, so the expected text ending in " folders" alone also
    // proves that files and multiple selection are off.
    OpenPanel::setPresenter([&](OpenPanel& panel) {
        panels.push_back(panel.directoryURL + (panel.canChooseFiles ? " files" : "") +
                         (panel.canChooseDirectories ? " folders" : "") +
                         (panel.allowsMultipleSelection ? " many" : ""));
        refusals.push_back(panel.outsideRootMessage);
        panel.setURLs({URL::fileURLWithPath(music, true).absoluteString()});
        return modalResponseOK;
    });
    topOverview->selectPathBtn->performClick();
    // Work that the press left on the main queue has to run before the choice can be seen in the
    // path and the title.
    MainQueue::drain();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0],
              URL::fileURLWithPath(FolderInfo::getUserHomeDirectory() + "/Documents", true).absoluteString() +
                  " folders");
    // The panel keeps inside the root, refusing in the Shredder's words, which name the root as
    // the Mac path it stands for.
    EXPECT_EQ(refusals, std::vector<std::string>{"You can only select files or directories in '/'"});
    EXPECT_EQ(S::path(), music);
    // The results at hand belong to the old folder, so the button goes from "Review" back to
    // "Scan".
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    EXPECT_EQ(groups().size(), 14u) << "the old groups stay until the next scan";

    // A cancelled panel changes nothing.
    OpenPanel::setPresenter([](OpenPanel&) { return modalResponseCancel; });
    topOverview->selectPathBtn->performClick();
    MainQueue::drain();
    EXPECT_EQ(S::path(), music);

    bottomOverview->scanBtn->performClick();
    waitForScan();
    // The two music groups alone: the new scan replaces the fourteen old groups instead of adding
    // to them.
    EXPECT_EQ(groups().size(), 2u);
}

// Before the user picks a folder, the overview offers only one that is there: the Documents
// folder, else the home, else none yet, when Scan asks for one. A folder picked that has gone
// since is not scanned into an empty result: Scan says it can't be found.
TEST_F(DuplicateScreensTest, AStartFolderThatIsNotThereIsNotOfferedAndAGoneOneIsSaid) {
    namespace fs = std::filesystem;
    // SetUp chose Documents, so the path is emptied to stand for a user who has chosen nothing
    // yet.
    S::setPath("");
    const fs::path home = FolderInfo::getUserHomeDirectory();
    const std::string macHome = HostPaths::unresolve(home.string());
    std::vector<std::string> panels;
    OpenPanel::setPresenter([&](OpenPanel& panel) {
        panels.push_back(panel.directoryURL);
        return modalResponseCancel;
    });
    // Presses Scan, checks that no scan began, and returns the words of the alert this press
    // raised or "" if it raised none. The count taken before the press keeps an older alert from
    // being read as a new one.
    const auto scanAsked = [&] {
        const std::size_t before = alerts.size();
        bottomOverview->scanBtn->performClick();
        MainQueue::drain();
        EXPECT_NE(SystemStatusService::scanDict["Duplicate"], 1) << "no scan";
        EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
        return alerts.size() > before ? alerts.back().informative : std::string();
    };

    // The folder is moved aside rather than deleted, and it stays there to the end of the test.
    // When the home comes back further down, Documents is still missing from it.
    fs::rename(home / "Documents", temp.path() / "Documents aside");
    chooseModule();
    EXPECT_EQ(topOverview->selectPathBtn->title(), macHome) << "the home, as Documents is not there";
    EXPECT_EQ(S::path(), home.string());

    fs::rename(home, temp.path() / "home aside");
    // Called by hand to make the overview choose its offer again, now that the disk has changed
    // under it.
    topOverview->viewWillAppear();
    EXPECT_EQ(topOverview->selectPathBtn->title(), "Choose a Folder to Scan") << "nothing to offer yet";
    EXPECT_EQ(S::path(), "");
    EXPECT_EQ(scanAsked(), "") << "no alert: the panel asks for a folder";
    EXPECT_EQ(panels, std::vector<std::string>{""}) << "opened where the panel opens by itself";

    fs::rename(temp.path() / "home aside", home);
    S::setPath((home / "Documents").string());
    topOverview->viewWillAppear();
    EXPECT_EQ(topOverview->selectPathBtn->title(), macHome + "/Documents");
    // The path is set this time, so the missing folder is named in an alert. In the step before,
    // the path was empty and the panel opened instead, which is why the count of panels stays at
    // one.
    EXPECT_EQ(scanAsked(), macHome + "/Documents can't be found.");
    EXPECT_EQ(alerts.back().message, "Error");
    EXPECT_EQ(panels.size(), 1u);
}

// The panel's own words and its refusal come in the interface language.
TEST_F(DuplicateScreensTest, ThePanelSpeaksTheInterfaceLanguage) {
    chooseModule();
    struct Case {
        const char* code;
        const char* open;
        const char* cancel;
        const char* refusal;
    };
    const Case cases[] = {
        {"en", "Open", "Cancel", "You can only select files or directories in '/'"},
        {"de", "Öffnen", "Abbrechen", "Dateien/Verzeichnisse können nur in '/' ausgewählt werden"},
        {"zh-Hant", "打開", "取消", "只能選擇此處的檔案或資料夾：'/'"},
    };
    for (const Case& c : cases) {
        // The language is changed between presses while the overview stays as it is, so the words
        // have to be looked up when the panel opens and not when the screen is built.
        LeftTableViewController::languageBundle = screens::languageFolder(c.code);
        // Made anew for each language, so a press that opens no panel fails the assertion instead
        // of passing on the words of the language before.
        std::optional<OpenPanel> seen;
        OpenPanel::setPresenter([&](OpenPanel& panel) {
            seen = panel;
            return modalResponseCancel;
        });
        topOverview->selectPathBtn->performClick();
        MainQueue::drain();
        ASSERT_TRUE(seen) << c.code;
        EXPECT_EQ(seen->words.open, c.open) << c.code;
        EXPECT_EQ(seen->words.cancel, c.cancel) << c.code;
        EXPECT_EQ(seen->outsideRootMessage, c.refusal) << c.code;
        EXPECT_TRUE(seen->title.empty() && seen->prompt.empty() && seen->message.empty())
            << "the platform's own title and prompt";
    }
}

TEST_F(DuplicateScreensTest, ACleanLeavesTheCopyTheUserUntickedInEveryGroup) {
    scanToDetail();
    topDetail->videoKindBtn->performClick();
    auto* p = pane();
    // Starting from everything ticked, one more click on a copy's box unticks it. The test can
    // then leave exactly one copy out of each group.
    p->selectCategoryBtn->setState(StateOff);
    p->selectCategoryBtn->performClick();
    // In every group of every kind, the user unticks the first copy.
    std::map<std::string, std::int64_t> kept;
    std::set<std::string> gone;
    for (Button* kind :
         {topDetail->videoKindBtn.data(), topDetail->musicKindBtn.data(), topDetail->imageKindBtn.data(),
          topDetail->ducumentKindBtn.data(), topDetail->otherKindBtn.data()}) {
        // A pane lists the groups of one kind, so all five have to be visited to reach the
        // fourteen groups.
        kind->performClick();
        for (std::int64_t row = 0; row < p->categoryView->numberOfRows(); ++row) {
            p->categoryView->userSelectRow(row);
            Button* first = fileBox(0);
            ASSERT_NE(first, nullptr);
            first->performClick();
            // The row is turned into the finder to read the group from the module's table, which
            // is the one the clean works from.
            const Category& g =
                groups()[static_cast<std::size_t>(*(*p->cate)[static_cast<std::size_t>(row)].finder)];
            EXPECT_EQ(g.state, -1) << g.title;
            kept[g.files[0]->url.path()] = g.files[0]->size;
            for (std::size_t i = 1; i < g.files.size(); ++i)
                gone.insert(g.files[i]->url.path());
        }
    }
    // The map is keyed by path, so fourteen entries mean fourteen different files, one for each
    // group.
    ASSERT_EQ(kept.size(), 14u);
    // The hard link shares its file with a kept copy: its removal frees nothing.
    const std::string top = S::path() + "/Duplicates/Other";
    ASSERT_TRUE(kept.count(top + "/Linked.dat"));
    ASSERT_TRUE(gone.count(top + "/Linked (hard link).dat"));
    std::int64_t freed = 0;
    // Adds up the copies after the first in each group and leaves out the hard link, since its
    // bytes stay on the disk as long as the kept name refers to them.
    for (const Category& g : groups())
        for (std::size_t i = 1; i < g.files.size(); ++i)
            if (g.files[i]->url.path() != top + "/Linked (hard link).dat") freed += g.files[i]->size;
    // The hard link counts as an item but adds no bytes: gone.size() includes it and freed does
    // not.
    EXPECT_EQ(bottomDetail->selectItemNumberAndSizeLabel->stringValue(),
              bytes(freed) + "/" + std::to_string(gone.size()) + " Item Selected");

    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    EXPECT_EQ(alerts.size(), 1u) << "nothing failed";
    // The size reported once the clean is over has to be the one promised before it, again without
    // the hard link.
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, freed);
    for (const auto& [path, size] : kept)
        EXPECT_TRUE(onDisk(path)) << path;
    for (const auto& path : gone)
        EXPECT_FALSE(onDisk(path)) << path;
    // Every group is left with one copy, so none stays; the kind on show falls back to the
    // placeholder.
    EXPECT_TRUE(groups().empty());
    ASSERT_TRUE(p->cate);
    ASSERT_EQ(p->cate->size(), 1u);
    EXPECT_EQ(p->cate->front().title, S::emptyCateName);
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(0) + " in Total");
    shoot("duplicate-clean-done.png");
}

TEST_F(DuplicateScreensTest, ACleanOfEveryCopyOfAGroupAsksAndKeepsOneOfEachByDefault) {
    scanToDetail();
    ASSERT_EQ(groups().size(), 14u);
    // The paths are copied before the first clean, because each clean rewrites the groups. Later
    // steps check the disk against this list.
    const std::vector<std::vector<std::string>> found = pathsByGroup();
    // The order matters for the answers below: the first button keeps one copy of each, the second
    // removes all and the third cancels.
    const std::vector<std::string> offered = {"Keep One Copy of Each", "Remove All", "Cancel"};

    // Every group ticked, and the clean cancelled: nothing goes.
    auto* p = pane();
    topDetail->videoKindBtn->performClick();
    p->selectCategoryBtn->setState(StateOff);
    p->selectCategoryBtn->performClick();
    cleanAnswering(alertThirdButtonReturn);
    EXPECT_EQ(alerts.back().message, "Confirmation");
    EXPECT_EQ(alerts.back().informative, "Every copy of 14 groups is ticked: those files will be gone");
    EXPECT_EQ(alerts.back().buttons, offered);
    for (const auto& copies : found)
        for (const auto& path : copies)
            EXPECT_TRUE(onDisk(path)) << path;
    // Cancelling leaves the ticks as they were too, so the user can change a few and try again.
    for (const Category& g : groups())
        EXPECT_EQ(g.state, 1) << g.title;

    // One group ticked by its box, removed whole when the user says so.
    p->selectCategoryBtn->performClick();
    ASSERT_EQ(p->selectCategoryBtn->state(), StateOff);
    Button* box = groupBox(0);
    ASSERT_NE(box, nullptr);
    box->performClick();
    // Gathered before the clean, since the group is no longer in the table afterwards.
    const std::vector<std::string> whole = [&] {
        std::vector<std::string> paths;
        for (const auto& f : groups()[static_cast<std::size_t>(*(*p->cate)[0].finder)].files)
            paths.push_back(f->url.path());
        return paths;
    }();
    cleanAnswering(alertSecondButtonReturn);
    EXPECT_EQ(alerts.back().informative, "Every copy of 1 group is ticked: that file will be gone");
    for (const auto& path : whole)
        EXPECT_FALSE(onDisk(path)) << path;
    // Fourteen less the one removed whole; the groups without ticks are untouched.
    ASSERT_EQ(groups().size(), 13u);

    // Every other group ticked: the default keeps each one's first copy.
    for (Category& g : groups()) {
        // Written straight into the table to cover all kinds without visiting their panes. The
        // copies and the state of the group are set together, because the state has to agree with
        // its copies' ticks.
        for (const auto& f : g.files)
            f->checked = 1;
        g.state = 1;
    }
    cleanAnswering(alertFirstButtonReturn);
    EXPECT_EQ(alerts.back().informative, "Every copy of 13 groups is ticked: those files will be gone");
    for (const auto& copies : found) {
        // The group removed whole is known by its first path, as no file is in two groups. The
        // keep-one check below would fail for it.
        if (copies.front() == whole.front()) continue;
        EXPECT_TRUE(onDisk(copies.front())) << copies.front();
        for (std::size_t i = 1; i < copies.size(); ++i)
            EXPECT_FALSE(onDisk(copies[i])) << copies[i];
    }
    EXPECT_TRUE(groups().empty()) << "each group is left with one copy";
}

TEST_F(DuplicateScreensTest, ACopyGoneSinceTheScanNoLongerCountsAsKept) {
    scanToDetail();
    topDetail->musicKindBtn->performClick();
    auto* p = pane();
    const Category& g = groups()[static_cast<std::size_t>(*(*p->cate)[0].finder)];
    ASSERT_GE(g.files.size(), 2u);
    // The first copy goes behind the finder's back; the user ticks every other one.
    const std::string gone = g.files[0]->url.path();
    std::vector<std::string> left;
    // The file is removed on the disk alone. Its entry stays in the group, unticked, and taken at
    // its word it would pass for a copy that is kept.
    ASSERT_TRUE(std::filesystem::remove(gone));
    p->categoryView->userSelectRow(0);
    for (std::int64_t row = 1; row < static_cast<std::int64_t>(g.files.size()); ++row) {
        Button* box = fileBox(row);
        ASSERT_NE(box, nullptr);
        box->performClick();
        // The paths are noted now, because g refers into the module's table and the clean changes
        // that table.
        left.push_back(g.files[static_cast<std::size_t>(row)]->url.path());
    }
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    // One copy is unticked and yet the alert says that every copy is ticked, so the file that is
    // gone was left out of the count.
    EXPECT_EQ(alerts[0].informative, "Every copy of 1 group is ticked: that file will be gone");
    ASSERT_TRUE(
        MainQueue::drainUntil([&] { return bottomDetail->cleanBtn->isEnabled(); }, std::chrono::seconds(30)));
    MainQueue::drain();
    // The first copy still on the disk is the one kept.
    EXPECT_TRUE(onDisk(left.front())) << left.front();
    // With three copies, the first is gone, the second is kept and the third is removed. With two,
    // the one left is kept and the loop has nothing to check.
    for (std::size_t i = 1; i < left.size(); ++i)
        EXPECT_FALSE(onDisk(left[i])) << left[i];
}

TEST_F(DuplicateScreensTest, AfterEveryTickTheGroupRowsShowTheModuleTable) {
    scanToDetail();
    topDetail->imageKindBtn->performClick();
    auto* p = pane();
    ASSERT_GE(p->cate->size(), 2u);
    // Every row's box, after a sort has drawn the rows again from the pane's list.
    const auto sortAndCompare = [&](const char* step) {
        p->sortBtn->chooseItem(itemOf(*p->sortBtn, 2));
        QApplication::processEvents();
        for (std::int64_t row = 0; row < p->categoryView->numberOfRows(); ++row) {
            Button* box = groupBox(row);
            ASSERT_NE(box, nullptr) << step;
            const std::int64_t finder = *(*p->cate)[static_cast<std::size_t>(row)].finder;
            EXPECT_EQ(box->state(), groups()[static_cast<std::size_t>(finder)].state)
                << step << " row " << row;
        }
    };
    // A sort can move the group to another row, so its place is looked up by finder before each
    // click.
    const auto rowOf = [&](std::int64_t finder) {
        for (std::size_t i = 0; i < p->cate->size(); ++i)
            if ((*p->cate)[i].finder == finder) return static_cast<std::int64_t>(i);
        return std::int64_t{-1};
    };
    const std::int64_t finder = *(*p->cate)[0].finder;

    // A copy ticked: the group is mixed.
    p->categoryView->userSelectRow(rowOf(finder));
    Button* copy = fileBox(0);
    ASSERT_NE(copy, nullptr);
    copy->performClick();
    ASSERT_EQ(groups()[static_cast<std::size_t>(finder)].state, -1);
    sortAndCompare("a copy ticked");
    // The group's box: a mixed box ticks the group whole, the next click unticks it.
    for (const auto& [step, want] : {std::pair{"group ticked", 1}, std::pair{"group unticked", 0}}) {
        Button* box = groupBox(rowOf(finder));
        ASSERT_NE(box, nullptr) << step;
        box->performClick();
        ASSERT_EQ(groups()[static_cast<std::size_t>(finder)].state, want) << step;
        for (const auto& f : groups()[static_cast<std::size_t>(finder)].files)
            EXPECT_EQ(f->checked, want) << step << " " << f->name;
        sortAndCompare(step);
    }
}

TEST_F(DuplicateScreensTest, AKindPanesPopUpNamesTheOrderOnScreen) {
    scanToDetail();
    topDetail->imageKindBtn->performClick();
    auto* p = pane();
    ASSERT_GE(p->cate->size(), 2u);
    const auto finders = [&] {
        std::vector<std::int64_t> order;
        for (const Category& c : *p->cate)
            order.push_back(c.finder.value_or(-1));
        return order;
    };
    // Kept to compare with after the direction is chosen, which has to leave the order as it is.
    const std::vector<std::int64_t> moduleOrder = finders();
    // Before any sort the groups stand in the module's order, and no key is named.
    EXPECT_EQ(p->sortBtn->title(), "Sort");
    // A direction alone sorts nothing and names no key.
    p->sortBtn->chooseItem(itemOf(*p->sortBtn, 6));
    EXPECT_EQ(finders(), moduleOrder);
    EXPECT_EQ(p->sortBtn->title(), "Sort");
    // A key sorts in the direction ticked, and both are named.
    p->sortBtn->chooseItem(itemOf(*p->sortBtn, 2));
    // Descending, although this step chose the key alone: the direction picked before it was
    // remembered.
    for (std::size_t i = 1; i < p->cate->size(); ++i)
        EXPECT_GE((*p->cate)[i - 1].size, (*p->cate)[i].size);
    EXPECT_EQ(p->sortBtn->title(), "Size · Descending");
}

TEST_F(DuplicateScreensTest, AGroupTickInAKindPaneIsLoggedUnderItsOwnGroup) {
    scanToDetail();
    topDetail->imageKindBtn->performClick();
    auto* p = pane();
    // A pane lists one kind's groups: a row's place in it is not the group's place in the module.
    std::int64_t row = -1;
    // Looks for a row whose number differs from its group's finder. With equal numbers, a log
    // entry made from the row would carry the right title by chance.
    for (std::size_t i = 0; i < p->cate->size() && row < 0; ++i)
        if ((*p->cate)[i].finder && *(*p->cate)[i].finder != static_cast<std::int64_t>(i))
            row = static_cast<std::int64_t>(i);
    ASSERT_GE(row, 0) << "no group of the pane stands elsewhere in the module";
    const std::int64_t finder = *(*p->cate)[static_cast<std::size_t>(row)].finder;
    const std::filesystem::path kit = temp.path() / "kit";
    ASSERT_TRUE(ReportingKit::start(kit.string(), {}));
    Button* box = groupBox(row);
    ASSERT_NE(box, nullptr);
    box->performClick();
    std::vector<std::string> titles;
    // The log is written apart from the click and may hold other events first, so it is read again
    // until the named event appears, with at most 400 pauses of 5 ms. The loop ends with the first
    // reading that finds a title, so one event is not gathered twice.
    for (int tries = 0; tries < 400 && titles.empty(); ++tries) {
        for (const auto& line : waitForJsonLines(kit / ReportingKit::eventsFileName, 1))
            if (line["name"] == "CategoryButtonEvent") titles.push_back(line["attributes"]["title"]);
        if (titles.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReportingKit::stop();
    EXPECT_EQ(titles, std::vector<std::string>{groups()[static_cast<std::size_t>(finder)].title +
                                               " Category Button"});
}

TEST_F(DuplicateScreensTest, ThePercentIsHalfWhenTheHashingStartsAndEndsAtAHundred) {
    // The listing's share: (n + 1) / (n + 2) for the n visible entries of the folder.
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(S::path()))
        n += entry.path().filename().string().front() != '.';
    // With three visible entries this is 4 / 5 = 0.8. The label is expected to read 50% at that
    // point, so it does not print per as it stands: the listing fills the first half and the
    // hashing the second.
    const float listing = static_cast<float>(n + 1) / static_cast<float>(n + 2);
    chooseModule();
    bottomOverview->scanBtn->performClick();
    // The first moment the label has every step of the listing: the hashing has only begun.
    ASSERT_TRUE(
        MainQueue::drainUntil([&] { return topOverview->per >= listing - 1e-4f; }, std::chrono::seconds(30)));
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "50%");
    waitForScan();
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
}

TEST_F(DuplicateScreensTest, ThePathButtonNamesTheFolderByItsMacPath) {
    chooseModule();
    const std::string home = HostPaths::unresolve(FolderInfo::getUserHomeDirectory());
    // Makes sure that the two forms of the home differ. Were the temporary folder part of the
    // shown form, its absence from the title below could not be tested.
    ASSERT_EQ(home.find(temp.path().string()), std::string::npos) << home;
    const std::string chosen = FolderInfo::getUserHomeDirectory() + "/Documents/Duplicates/Music";
    OpenPanel::setPresenter([&](OpenPanel& panel) {
        panel.setURLs({URL::fileURLWithPath(chosen, true).absoluteString()});
        return modalResponseOK;
    });
    struct Case {
        const char* when;
        std::string shown;
    };
    const Case cases[] = {
        {"before any choice", home + "/Documents"},
        {"after a choice", home + "/Documents/Duplicates/Music"},
    };
    for (const Case& c : cases) {
        // The first case is told by its address, which works because the loop takes the cases by
        // reference. It has to see the title before the panel has been opened.
        if (&c != &cases[0]) {
            topOverview->selectPathBtn->performClick();
            MainQueue::drain();
        }
        const std::string title = topOverview->selectPathBtn->title();
        EXPECT_EQ(title, c.shown) << c.when;
        EXPECT_EQ(title.find(temp.path().string()), std::string::npos) << c.when << ": " << title;
    }
}
