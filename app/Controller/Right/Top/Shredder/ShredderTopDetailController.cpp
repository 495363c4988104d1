/*
 * Fills and edits the list of files to shred, which lives in ShredService; the controller itself
 * keeps just the widgets, the row to remove and a liveness flag. Picked items go from the open
 * panel to addPicked, which examines them on the global queue and posts steps to the main queue,
 * where the list, the table and the buttons are changed. ShredService::sizing counts the passes
 * under way and must go up once and down once per pass. After a change to the list or the count,
 * updateBar has the action bar beneath work out its totals and button state again.
 */
#include "app/Controller/Right/Top/Shredder/ShredderTopDetailController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/Shredder/ShredderBottomDetailController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Shredder/View/ShredCellView.hpp"
#include "app/UIInfo.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ShredderTopDetailController::ShredderTopDetailController() = default;

// The panel's callback and the posted steps hold weak pointers to alive_, so one that runs after
// this point finds it false or gone and leaves the page alone.
ShredderTopDetailController::~ShredderTopDetailController() {
    *alive_ = false;
}

void ShredderTopDetailController::loadView() {
    auto* root = new View();
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(20, 36, 20, 8);
    outer->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    addFileBtn = Button::pushButton("Add Files", root);
    deselectBtn = Button::pushButton("Deselect", root);
    // The two alike, as wide as the longer title in any language needs.
    const int width = std::max(120, static_cast<int>(std::ceil(UIUtil::widestText({"Add Files", "Deselect"},
                                                                                  Font::systemFont(13)))) +
                                        24);
    // A longest title 80.3 wide gives 81 + 24 = 105, so the minimum of 120 holds; one 110.2 wide
    // gives 111 + 24 = 135. With the width settled here, viewWillAppear can put in the localized
    // titles without a new layout.
    addFileBtn->setFixedSize(width, 30);
    deselectBtn->setFixedSize(width, 30);
    reloadLogo = new ProgressIndicator(ProgressIndicator::Style::spinning, root);
    reloadLogo->setFixedSize(22, 22);
    reloadLogo->hide();
    header->addWidget(addFileBtn);
    header->addWidget(deselectBtn);
    // The stretch takes up the free width, so the buttons stay where they are when the spinner is
    // shown or hidden.
    header->addStretch(1);
    header->addWidget(reloadLogo, 0, Qt::AlignVCenter);
    outer->addLayout(header);
    shredTableView = new TableView(root);
    outer->addWidget(shredTableView, 1);
    setView(root);
}

void ShredderTopDetailController::viewDidLoad() {
    RightTopViewController::viewDidLoad();
    shredTableView->setDelegate(this);
    shredTableView->setDataSource(this);
    // The name must be the one tableView passes to makeView, or no ShredCellView comes back and
    // the row gets no cell.
    shredTableView->registerLayout(cellViewName, [] { return ShredCellView::fromLayout(); });
    addFileBtn->setAction([this](Button& sender) { addFileAction(sender); });
    deselectBtn->setAction([this](Button& sender) { deselectFileAction(sender); });
}

void ShredderTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    shredTableView->setBackgroundColor(UIInfo::nsColor("table_background_date_font"));
    shredTableView->reloadData();
    reloadLogo->hide();
    addFileBtn->setTitle(UIUtil::localizedString("Add Files"));
    deselectBtn->setTitle(UIUtil::localizedString("Deselect"));
}

void ShredderTopDetailController::addFileAction(Button&) {
    OpenPanel panel = UIUtil::openPanel();
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    panel.showsHiddenFiles = false;
    panel.beginSheetModal(view()->window(), [this, alive = std::weak_ptr<bool>(alive_)](
                                                ModalResponse response, const OpenPanel& answered) {
        // The sheet can be answered after the page is gone, so this test comes before any use of
        // the page.
        if (auto a = alive.lock(); !a || !*a) return;
        if (response != modalResponseOK) return;
        addPicked(answered.URLs());
    });
}

// The items are looked at and folders walked on the global queue; each step that touches the
// list or the page is posted to the main queue, in the order of the panel's items.
void ShredderTopDetailController::addPicked(const std::vector<std::string>& urls) {
    // Raised before the work is queued, so the updateBar below already sees the pass. It is a
    // count and not a flag because passes can overlap: with two under way, the first to end leaves
    // 1.
    ++ShredService::sizing;
    updateBar();
    // The work on the global queue never uses the page itself; the pointer is just carried into
    // the steps, which use it on the main queue once alive is confirmed.
    DispatchQueue::global().async([this, alive = std::weak_ptr<bool>(alive_), urls] {
        // The pass's last step ends its part in the count of passes under way, page or no page.
        auto post = [alive](std::function<void()> step, bool last = false) {
            DispatchQueue::main().async([alive, step = std::move(step), last] {
                if (auto a = alive.lock(); a && *a)
                    step();
                else if (last)
                    --ShredService::sizing;
            });
        };
        post([this] { busyStep(); });
        for (const std::string& url : urls) {
            const ShredService::Picked picked = ShredService::pickedItem(url);
            // An item outside ends the pass. If the second of three is outside, the first has
            // already been posted to the list, the third is never looked at, and homeFolderStep
            // takes the place of closingStep as the last step.
            if (picked.pick == ShredService::Pick::outside) {
                post([this] { homeFolderStep(); }, true);
                return;
            }
            // Walked here so that a big folder does not hold up the main queue. The listing stays
            // empty unless the item is inside and its URL ends in a slash.
            std::optional<ShredService::FolderListing> listing;
            if (picked.pick == ShredService::Pick::inside && picked.url.back() == '/')
                listing = ShredService::listFolder(picked.url);
            post([this, url = picked.url, listing = std::move(listing)] { itemStep(url, listing); });
        }
        post([this] { closingStep(); }, true);
    });
}

void ShredderTopDetailController::busyStep() {
    addFileBtn->setEnabled(false);
    deselectBtn->setEnabled(false);
    reloadLogo->show();
    reloadLogo->startAnimation();
}

void ShredderTopDetailController::ready() {
    addFileBtn->setEnabled(true);
    deselectBtn->setEnabled(true);
    reloadLogo->stopAnimation();
    reloadLogo->hide();
}

// A refused item shows the message from ShredService and leaves the table as it is; the steps for
// the items after it still run.
void ShredderTopDetailController::itemStep(const std::string& url,
                                           const std::optional<ShredService::FolderListing>& listing) {
    const auto [added, message] = ShredService::addFileOrDict(url, listing);
    ready();
    if (added)
        shredTableView->reloadData();
    else
        showPopup(UIUtil::localizedString("Error"), message, UIUtil::localizedString("OK"));
    updateBar();
}

void ShredderTopDetailController::homeFolderStep() {
    // Lowered before updateBar, which would otherwise still count this pass as under way.
    --ShredService::sizing;
    ready();
    showPopup("Error", ShredService::outsideHomeMessage(), UIUtil::localizedString("OK"));
    updateBar();
}

void ShredderTopDetailController::closingStep() {
    --ShredService::sizing;
    // Set by hand along with the selection of row 0. On an empty list it stays 0, which
    // deselectFileAction turns down since 0 is not below a row count of 0.
    removeIndex = 0;
    if (shredTableView->numberOfRows() > 0) {
        shredTableView->scrollRowToVisible(0);
        shredTableView->selectRowIndexes({0}, false);
    }
    updateBar();
}

// Climbs from the page through its parent to the split controller, then goes down to child 1 and
// to the tab that tabChildrenDict gives for this page's name. A missing link or an unexpected type
// on the way gives null, and updateBar then does nothing.
ShredderBottomDetailController* ShredderTopDetailController::bottomBar() const {
    auto* split = dynamic_cast<RightSplitController*>(parent() ? parent()->parent() : nullptr);
    if (!split) return nullptr;
    auto* bottom = dynamic_cast<RightBottomTabSwitchController*>(split->child(1));
    const auto at = RightSplitController::tabChildrenDict.find("Shredder Detail");
    if (!bottom || at == RightSplitController::tabChildrenDict.end()) return nullptr;
    return dynamic_cast<ShredderBottomDetailController*>(bottom->child(static_cast<std::size_t>(at->second)));
}

void ShredderTopDetailController::updateBar() {
    if (ShredderBottomDetailController* bar = bottomBar()) {
        bar->updateSelectItemAndTotalSize();
        bar->updateShredButtonStatus();
    }
}

void ShredderTopDetailController::deselectFileAction(Button&) {
    if (removeIndex < 0 || removeIndex >= ShredService::numberOfRows()) {
        showPopup("Error", UIUtil::localizedString("Please choose remove file"));
        return;
    }
    ShredService::removeFileOrDirectory(removeIndex);
    // The old index belongs to the list before the removal: with three rows and index 2, two rows
    // remain and 2 would be out of range.
    removeIndex = 0;
    shredTableView->reloadData();
    updateBar();
    if (shredTableView->numberOfRows() > 0) {
        shredTableView->scrollRowToVisible(0);
        shredTableView->selectRowIndexes({0}, false);
    }
}

std::int64_t ShredderTopDetailController::numberOfRows(TableView&) {
    return ShredService::numberOfRows();
}

double ShredderTopDetailController::tableViewHeightOfRow(TableView&, std::int64_t) {
    return 69;
}

TableCellView* ShredderTopDetailController::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    if (row < 0 || row >= ShredService::numberOfRows()) return nullptr;
    auto* cell = dynamic_cast<ShredCellView*>(tableView.makeView(cellViewName, this));
    if (!cell) return nullptr;
    const std::string entry = ShredService::entryOfRow(row);
    const std::string path = ShredService::pathOf(entry);
    std::optional<Image> icon;
    if (std::optional<URL> url = URL::string(entry))
        if (auto values = url->resourceValues({URLResourceKey::effectiveIconKey});
            values && values->effectiveIcon)
            icon = Image::fromHandle(*values->effectiveIcon);
    // The stock picture stands in when the entry does not parse as a URL, its icon cannot be read,
    // or the icon is empty.
    if (!icon || icon->isEmpty()) icon = Image::named("App_Cache");
    // The cell keeps the real path even when the text below shows the reason for holding the row
    // back.
    cell->path = path;
    // A row that will not be shredded says why in place of its path.
    const std::string heldBack = ShredService::heldBackMessage(entry);
    cell->categoryDescription->setStringValue(heldBack.empty() ? HostPaths::unresolve(path) : heldBack);
    cell->categoryImage->setImage(icon);
    cell->categoryTitle->setStringValue(PathComponents::lastName(path));
    const MyUI style = UIInfo::nsMyUI("category_title_font");
    UIUtil::setTextAttribute(*cell->categoryDescription, style);
    UIUtil::setTextAttribute(*cell->categoryTitle, style);
    return cell;
}

// Every row is approved; the call serves to note which one Deselect will remove. The range is
// checked later, in deselectFileAction, because the list may change in between.
bool ShredderTopDetailController::tableViewShouldSelectRow(TableView&, std::int64_t shouldSelectRow) {
    removeIndex = shouldSelectRow;
    return true;
}

std::unique_ptr<TableRowView> ShredderTopDetailController::tableViewRowViewForRow(TableView&, std::int64_t) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("main_category_select_color"));
    return rowView;
}
