// The four Similar screens in the real frame, offscreen, over the sample home's Pictures: Scan,
// Scanning and Review with the percent that ends at 100%, the folder chosen in a sheet, the groups
// searched, sorted and ticked, and the clean of the ticked photos. Screenshots of the overview and
// the detail go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/Similar/SimilarBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Similar/SimilarBottomOverViewController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Similar/SimilarTopDetailController.hpp"
#include "app/Controller/Right/Top/Similar/SimilarTopOverviewController.hpp"
#include "app/PathText.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/Similar/View/SimilarCellView.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using S = SimilarService;

namespace {

class SimilarScreensTest
    : public screens::ModuleScreens<SimilarTopOverviewController, SimilarTopDetailController,
                                    SimilarBottomOverViewController, SimilarBottomDetailController> {
protected:
    SimilarScreensTest() : ModuleScreens(S::moduleIndex, "Similar", 1000, 660) {}

    void SetUp() override {
        ModuleScreens::SetUp();
        savedPath = S::path();
        S::setPath(pictures());
    }
    void TearDown() override {
        S::setPath(savedPath);
        OpenPanel::setPresenter({});
        ModuleScreens::TearDown();
    }

    static std::string pictures() { return FolderInfo::getUserHomeDirectory() + "/Pictures"; }

    // The row of the list that shows the group whose rows hold a photo of that name.
    std::int64_t rowOf(const std::string& photo) {
        const auto& shown = topDetail->categoryDD->filterFiles;
        for (std::size_t row = 0; row < shown.size(); ++row)
            for (const auto& f : shown[row].files)
                if (f->url.lastPathComponent() == photo) return static_cast<std::int64_t>(row);
        return -1;
    }
    const Category& groupHolding(const std::string& photo) {
        for (const Category& c : categories())
            for (const auto& f : c.files)
                if (f->url.lastPathComponent() == photo) return c;
        static const Category none;
        ADD_FAILURE() << "no group holds " << photo;
        return none;
    }
    void chooseSort(const std::string& title) {
        const auto& items = topDetail->sortBtn->itemArray();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].title == title) return topDetail->sortBtn->chooseItem(static_cast<std::int64_t>(i));
        ADD_FAILURE() << "no sort item " << title;
    }

    // Lists the photo in the group too, as its last row: a photo near the shots of two groups.
    static std::shared_ptr<FolderInfo> listAlsoIn(Category& group, const FolderInfo& photo) {
        auto row =
            std::make_shared<FolderInfo>(static_cast<std::int64_t>(group.files.size()), photo.name,
                                         photo.icon, photo.size, ColorState(), false, photo.date, photo.url);
        group.files.push_back(row);
        return row;
    }

    std::string savedPath;
    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};
};

} // namespace

TEST_F(SimilarScreensTest, ScanReviewAndTheGroupsWithTheirPreview) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Similar Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    EXPECT_EQ(topOverview->selectPathBtn->title(), PathText::shown(pictures(), 60));
    shoot("similar-overview.png");

    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Similar"], 1);
    EXPECT_FALSE(bottomOverview->scanBtn->isEnabled());
    waitForScan();
    // The steps add up to the scale the overview took when the scan started: the whole scan.
    EXPECT_NEAR(topOverview->per, topOverview->percentScale, 1e-4);
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_EQ(split->currentRightTopController, "Similar Detail");

    ASSERT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(S::totalSize()) + " in Total");
    // Each group's row: its photos counted, under the module's image.
    for (std::int64_t row = 0; row < 3; ++row) {
        auto* cell = dynamic_cast<SimilarCellView*>(topDetail->categoryTableView->view(row));
        ASSERT_NE(cell, nullptr) << row;
        const Category& shown = topDetail->categoryDD->filterFiles[static_cast<std::size_t>(row)];
        EXPECT_EQ(cell->childNumber->stringValue(), std::to_string(shown.files.size()));
        EXPECT_EQ(cell->categoryTitle->toolTipText(), shown.title);
        ASSERT_TRUE(cell->categoryImage->image());
        EXPECT_EQ(cell->categoryImage->image()->name(), S::defaultIcon);
    }
    const std::int64_t beach = rowOf("Beach.jpg");
    ASSERT_GE(beach, 0);
    showCategory(static_cast<std::size_t>(beach));
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 5);
    // The group's first photo is previewed, a photo chosen in the outline next.
    ASSERT_TRUE(topDetail->showImageView->image());
    EXPECT_NE(topDetail->showImageView->image()->name(), S::defaultIcon);
    shoot("similar-detail.png");
    topDetail->reloadShowImageView(URL::fileURLWithPath(pictures() + "/Not pictures/Invoice.png", false));
    ASSERT_TRUE(topDetail->showImageView->image());
    EXPECT_EQ(topDetail->showImageView->image()->name(), S::defaultIcon) << "no picture: the module's icon";
}

TEST_F(SimilarScreensTest, AFolderChosenInTheSheetIsTheNextScansAndCancelKeepsIt) {
    chooseModule();
    const std::string other = FolderInfo::getUserHomeDirectory() + "/Desktop";
    OpenPanel::setPresenter([&](OpenPanel& panel) {
        EXPECT_TRUE(panel.canChooseDirectories);
        EXPECT_FALSE(panel.canChooseFiles);
        EXPECT_EQ(panel.directoryURL, URL::fileURLWithPath(pictures(), true).absoluteString());
        return modalResponseCancel;
    });
    topOverview->selectPathBtn->performClick();
    settle();
    EXPECT_EQ(S::path(), pictures());
    OpenPanel::setPresenter([&](OpenPanel& panel) {
        panel.setURLs({URL::fileURLWithPath(other, true).absoluteString()});
        return modalResponseOK;
    });
    bottomOverview->scanBtn->setTitle("Review");
    topOverview->selectPathBtn->performClick();
    settle();
    EXPECT_EQ(S::path(), other);
    EXPECT_EQ(topOverview->selectPathBtn->title(), PathText::shown(other, 60));
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
}

// Under the root the sheet is the panel's own dialog, in the interface language: its title and
// buttons, a Pictures place, the path field on the Mac path of the folder shown or selected, a
// way up, and refusals that name the root as "/".
TEST_F(SimilarScreensTest, TheSheetUnderTheRootSpeaksTheInterfaceLanguageAndOfMacPaths) {
    chooseModule();
    LeftTableViewController::languageBundle = screens::languageFolder("zh-Hant");
    topOverview->selectPathBtn->performClick();
    QApplication::processEvents();
    RootedOpenDialog* panel = screens::shownOpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle().toStdString(), "打開");
    EXPECT_EQ(panel->openButton->text().toStdString(), "打開");
    EXPECT_EQ(panel->cancelButton->text().toStdString(), "取消");
    const std::string macHome = HostPaths::unresolve(FolderInfo::getUserHomeDirectory());
    EXPECT_EQ(panel->pathField->text().toStdString(), macHome + "/Pictures");
    const auto places = panel->places->findItems("圖片", Qt::MatchExactly);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->data(RootedOpenDialog::pathRole).toString().toStdString(), macHome + "/Pictures");

    screens::typeInto(*panel, "~/../../../../../..");
    panel->openButton->click();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "只能選擇此處的檔案或資料夾：'/'");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"好"});
    screens::typeInto(*panel, "Nowhere");
    panel->openButton->click();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message, "找不到 " + macHome + "/Pictures/Nowhere。");
    EXPECT_EQ(S::path(), pictures()) << "nothing taken";

    panel->upButton->click();
    EXPECT_EQ(panel->pathField->text().toStdString(), macHome);
    const auto desktop = panel->entries->findItems("Desktop/", Qt::MatchExactly);
    ASSERT_EQ(desktop.size(), 1u);
    panel->entries->setCurrentItem(desktop[0]);
    EXPECT_EQ(panel->pathField->text().toStdString(), macHome + "/Desktop");
    EXPECT_TRUE(panel->grab().save(
        QString::fromStdString(screens::screenshotPath("similar-open-panel.png").string())));
    panel->openButton->click();
    settle();
    EXPECT_EQ(screens::shownOpenPanel(), nullptr);
    EXPECT_EQ(S::path(), FolderInfo::getUserHomeDirectory() + "/Desktop");
}

TEST_F(SimilarScreensTest, TicksOnASearchedOrSortedListReachTheirOwnGroup) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    topDetail->searchField->typeText("mountain");
    ASSERT_EQ(topDetail->categoryTableView->numberOfRows(), 1);
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 3) << "the outline follows the one row left";
    Button* box = categoryBox(0);
    ASSERT_NE(box, nullptr);
    box->performClick();
    for (const Category& c : categories()) {
        const bool mountain = &c == &groupHolding("Mountain.png");
        EXPECT_EQ(c.state, mountain ? 1 : 0) << c.title;
        for (const auto& f : c.files)
            EXPECT_EQ(f->checked, mountain ? 1 : 0) << f->name;
    }
    topDetail->searchField->typeText("");
    ASSERT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    topDetail->cannelSelectAllDetail();
    for (const Category& c : categories())
        EXPECT_EQ(c.state, 0) << c.title;

    // Largest first, whatever its place in the table; the outline follows the first row.
    const auto largest =
        std::max_element(categories().begin(), categories().end(),
                         [](const Category& a, const Category& b) { return a.size < b.size; });
    const std::string head = largest->files[0]->url.lastPathComponent();
    chooseSort("Size");
    chooseSort("Descending");
    ASSERT_EQ(rowOf(head), 0);
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), static_cast<std::int64_t>(largest->files.size()));
    // A photo of the row shown, ticked in the outline, is that group's photo in the table.
    const auto& shown = topDetail->detailDD->filterFiles;
    ASSERT_GE(shown.size(), 2u);
    const std::string photo = shown[1]->url.path();
    auto* cell = dynamic_cast<DetailCellView*>(topDetail->detailOutlineView->view(1));
    ASSERT_NE(cell, nullptr);
    cell->detailCheck->performClick();
    settle();
    const Category& group = groupHolding(head);
    std::int64_t ticked = 0;
    for (const auto& f : group.files)
        if (f->checked == 1) {
            ++ticked;
            EXPECT_EQ(f->url.path(), photo);
        }
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(group.state, -1);
}

TEST_F(SimilarScreensTest, CleanRemovesTheTickedPhotosAndDropsTheGroupsLeftAlone) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    // Every photo of the harbour group but its first, and one photo of the beach group.
    const Category& harbour = groupHolding("Harbour.jpg");
    const std::string keptHarbour = harbour.files[0]->url.path();
    std::vector<std::string> gone;
    for (std::size_t i = 1; i < harbour.files.size(); ++i) {
        harbour.files[i]->checked = 1;
        gone.push_back(harbour.files[i]->url.path());
    }
    const Category& beach = groupHolding("Beach.jpg");
    beach.files.back()->checked = 1;
    gone.push_back(beach.files.back()->url.path());
    for (Category& c : categories())
        c.state = std::any_of(c.files.begin(), c.files.end(), [](const auto& f) { return f->checked == 1; })
                      ? -1
                      : 0;
    bottomDetail->updateSelectItemNumberAndSize();
    EXPECT_NE(selectedLabel().find("/" + std::to_string(gone.size()) + " Item Selected"), std::string::npos);

    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    for (const std::string& p : gone)
        EXPECT_FALSE(onDisk(p)) << p;
    EXPECT_TRUE(onDisk(keptHarbour));
    // The harbour group holds one photo now and goes; the others stay, numbered afresh.
    ASSERT_EQ(categories().size(), 2u);
    for (std::size_t i = 0; i < categories().size(); ++i) {
        EXPECT_EQ(categories()[i].finder, static_cast<std::int64_t>(i));
        EXPECT_GE(categories()[i].files.size(), 2u);
    }
    EXPECT_EQ(alerts.size(), 1u) << "nothing failed, nothing more to say";
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(S::totalSize()) + " in Total");
}

TEST_F(SimilarScreensTest, ThePlaceholderOfAFolderWithoutPhotosCannotBeTicked) {
    S::setPath(FolderInfo::getUserHomeDirectory() + "/Desktop");
    scanToDetail();
    ASSERT_EQ(categories().size(), 1u);
    const Category& placeholder = categories()[0];
    ASSERT_EQ(placeholder.title, S::emptyCateName);
    ASSERT_EQ(placeholder.files.size(), 1u);
    const auto& row = placeholder.files[0];
    // A file URL of the empty path stands for the folder the application runs in.
    EXPECT_FALSE(row->url.isFileURL()) << row->url.absoluteString();

    struct Click {
        const char* what;
        std::function<Button*()> box;
    };
    const Click clicks[] = {
        {"group box", [this] { return categoryBox(0); }},
        {"row box", [this] { return detailBox(S::emptyFileName); }},
        {"select all groups", [this] { return topDetail->selectCategoryBtn.data(); }},
        {"select all rows", [this] { return topDetail->selectAllDetailBtn.data(); }},
    };
    for (const Click& c : clicks) {
        Button* box = c.box();
        ASSERT_NE(box, nullptr) << c.what;
        box->setState(StateOff);
        box->performClick();
        settle();
        EXPECT_EQ(box->state(), StateOff) << c.what;
        EXPECT_EQ(categories()[0].state, 0) << c.what;
        EXPECT_EQ(categories()[0].files[0]->checked, 0) << c.what;
    }
    // The two row boxes say why; the select-all boxes do nothing.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, UIUtil::localizedString("Error"));
    EXPECT_EQ(alerts[0].informative, UIUtil::localizedString("Empty category can't be choose"));
    EXPECT_NE(selectedLabel().find("/0 Item Selected"), std::string::npos) << selectedLabel();
}

TEST_F(SimilarScreensTest, APhotoListedInTwoGroupsTakesEveryTickInBoth) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    // A photo of the first group that a later query found again, as the grouping allows: the
    // second group lists it too, as a row of its own.
    Category& first = categories()[0];
    Category& second = categories()[1];
    ASSERT_GE(first.files.size(), 2u);
    const auto photo = first.files[1];
    const auto again = listAlsoIn(second, *photo);
    topDetail->reloadData();

    // Its box in the first group ticks it in the second, which goes mixed.
    showCategory(0);
    Button* box = detailBox(photo->name);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle([&] { return again->checked == 1; });
    EXPECT_EQ(photo->checked, 1);
    EXPECT_EQ(again->checked, 1);
    EXPECT_EQ(second.state, -1);
    auto* cell = dynamic_cast<SimilarCellView*>(topDetail->categoryTableView->view(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->categoryCheck->state(), StateMixed) << "the group list shows it";

    // The select-all of the second group's rows, ticked then unticked, reaches the first's row.
    showCategory(1);
    for (const std::int64_t want : {1, 0}) {
        topDetail->selectAllDetailBtn->setState(want ? StateOff : StateOn);
        topDetail->selectAllDetailBtn->performClick();
        settle([&] { return photo->checked == want; });
        for (const auto& f : second.files)
            EXPECT_EQ(f->checked, want) << f->name;
        EXPECT_EQ(photo->checked, want);
        EXPECT_EQ(first.state, want ? -1 : 0);
    }
}

// A group's box ticks its photos in every group that lists them, and takes them off there again;
// the list of groups and its select-all show it.
TEST_F(SimilarScreensTest, AGroupTickReachesItsPhotosInTheOtherGroups) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    Category& first = categories()[0];
    Category& second = categories()[1];
    const auto photo = first.files[1];
    const auto again = listAlsoIn(second, *photo);
    topDetail->reloadData();

    for (const std::int64_t want : {1, 0}) {
        Button* box = categoryBox(0);
        ASSERT_NE(box, nullptr);
        box->performClick();
        settle([&] { return again->checked == want; });
        for (const auto& f : first.files)
            EXPECT_EQ(f->checked, want) << f->name;
        EXPECT_EQ(again->checked, want);
        EXPECT_EQ(second.state, want ? -1 : 0);
        for (const auto& f : second.files)
            if (f != again) {
                EXPECT_EQ(f->checked, 0) << f->name;
            }
        auto* cell = dynamic_cast<SimilarCellView*>(topDetail->categoryTableView->view(1));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->categoryCheck->state(), want ? StateMixed : StateOff) << "the group list shows it";
        EXPECT_EQ(topDetail->selectCategoryBtn->state(), want ? StateMixed : StateOff);
    }
}

// A photo's tick shows at once on both select-all boxes: the groups' box goes mixed with the
// group, and the photos' box with the group's photos.
TEST_F(SimilarScreensTest, APhotosTickShowsOnTheSelectAllBoxes) {
    scanToDetail();
    showCategory(0);
    ASSERT_EQ(topDetail->selectCategoryBtn->state(), StateOff);
    const auto photo = categories()[0].files[1];
    Button* box = detailBox(photo->name);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle();
    EXPECT_EQ(photo->checked, 1);
    EXPECT_EQ(categories()[0].state, -1);
    EXPECT_EQ(topDetail->selectCategoryBtn->state(), StateMixed);
    EXPECT_EQ(topDetail->selectAllDetailBtn->state(), StateMixed);
    // Every photo of the group ticked one by one: both boxes follow.
    for (const auto& f : categories()[0].files)
        if (f->checked != 1) {
            Button* b = detailBox(f->name);
            ASSERT_NE(b, nullptr);
            b->performClick();
            settle();
        }
    EXPECT_EQ(topDetail->selectAllDetailBtn->state(), StateOn);
    EXPECT_EQ(topDetail->selectCategoryBtn->state(), StateMixed);
}

// Every photo of a group ticked, by its box or by the select-all: the clean says the shot would
// be gone in every size and offers to keep the first photo of each group, the default, beside
// removing them all and cancelling. A photo kept for one group stays unticked in every group.
TEST_F(SimilarScreensTest, ACleanOfEveryPhotoOfAGroupAsksAndKeepsTheFirstOfEachByDefault) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    const std::vector<std::vector<std::string>> found = pathsByGroup();
    const std::vector<std::string> offered = {"Keep One Photo of Each", "Remove All", "Cancel"};

    // One group by its box, the clean cancelled: nothing goes, the ticks stay.
    Button* box = categoryBox(0);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle();
    const std::string head = categories()[0].files[0]->url.path();
    cleanAnswering(alertThirdButtonReturn);
    EXPECT_EQ(alerts.back().message, "Confirmation");
    EXPECT_EQ(alerts.back().informative,
              "Every photo of 1 group is ticked: that shot will be gone in every size");
    EXPECT_EQ(alerts.back().buttons, offered);
    for (const auto& photos : found)
        for (const auto& path : photos)
            EXPECT_TRUE(onDisk(path)) << path;
    EXPECT_EQ(categories()[0].state, 1);

    // Every group, and the default: the first photo of each stays, the others go.
    topDetail->selectCategoryBtn->setState(StateOff);
    topDetail->selectCategoryBtn->performClick();
    settle();
    cleanAnswering(alertFirstButtonReturn);
    EXPECT_EQ(alerts.back().informative,
              "Every photo of 3 groups is ticked: those shots will be gone in every size");
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    for (const auto& photos : found) {
        EXPECT_TRUE(onDisk(photos.front())) << photos.front();
        for (std::size_t i = 1; i < photos.size(); ++i)
            EXPECT_FALSE(onDisk(photos[i])) << photos[i];
    }
    EXPECT_TRUE(onDisk(head));
}

// The photo kept for one group is the one a later group lists too: it stays unticked there, so
// the clean leaves it.
TEST_F(SimilarScreensTest, APhotoKeptForOneGroupIsKeptInEveryGroup) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    Category& first = categories()[0];
    Category& second = categories()[1];
    const auto kept = first.files[0];
    const auto again = listAlsoIn(second, *kept);
    for (Category* g : {&first, &second}) {
        for (const auto& f : g->files)
            f->checked = 1;
        g->state = 1;
    }
    std::vector<std::string> others;
    for (const Category* g : {&first, &second})
        for (const auto& f : g->files)
            if (f->url.absoluteString() != kept->url.absoluteString()) others.push_back(f->url.path());
    const std::string secondHead = second.files[0]->url.path();
    topDetail->reloadData();
    bottomDetail->updateSelectItemNumberAndSize();

    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative,
              "Every photo of 2 groups is ticked: those shots will be gone in every size");
    // Kept for the first group, unticked in the second, which now keeps it and loses the rest.
    EXPECT_EQ(kept->checked, 0);
    EXPECT_EQ(again->checked, 0);
    EXPECT_EQ(second.state, -1);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    EXPECT_TRUE(onDisk(kept->url.path()));
    EXPECT_FALSE(onDisk(secondHead)) << "the second group keeps the shared photo, not its own first";
    for (const std::string& p : others)
        EXPECT_FALSE(onDisk(p)) << p;
}

TEST_F(SimilarScreensTest, RemoveAllTakesEveryPhotoOfTheGroup) {
    scanToDetail();
    std::vector<std::string> photos;
    for (const auto& f : categories()[0].files)
        photos.push_back(f->url.path());
    Button* box = categoryBox(0);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle();
    answer = alertSecondButtonReturn;
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative,
              "Every photo of 1 group is ticked: that shot will be gone in every size");
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    for (const std::string& p : photos)
        EXPECT_FALSE(onDisk(p)) << p;
}

// With the global queue busy, a photo unticked in its first group is still ticked in the second
// group that lists it too when Clean is clicked: the clean takes the ticks as the user gave them,
// and the photo stays.
TEST_F(SimilarScreensTest, ACleanClickedBeforeATickReachedThePhotosOtherGroupTakesTheTickGiven) {
    scanToDetail();
    ASSERT_EQ(categories().size(), 3u);
    Category& first = categories()[0];
    Category& second = categories()[1];
    Category& third = categories()[2];
    ASSERT_GE(first.files.size(), 2u);
    const auto photo = first.files[1];
    const auto again = listAlsoIn(second, *photo);
    again->takeIdentity(*photo);
    third.files.back()->checked = 1;
    third.state = -1;
    const std::string otherPhoto = third.files.back()->url.path();
    topDetail->reloadData();
    showCategory(0);
    detailBox(photo->name)->performClick();
    settle([&] { return again->checked == 1; });

    ASSERT_NO_FATAL_FAILURE(cleanRightAfterUnticking(*photo, *again, "the other group"));
    EXPECT_TRUE(onDisk(photo->url.path()));
    EXPECT_FALSE(onDisk(otherPhoto));
}
