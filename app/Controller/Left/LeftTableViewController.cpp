/*
 * Feeds the module table to a table view and turns a chosen row into a screen name for the right
 * panes. A row becomes a module name, and the status recorded for that module in
 * RightSplitController adds " Overview" or " Detail". Two routes lead to a new screen: a click,
 * through tableViewShouldSelectRow, and a call to convertToNewView, which first changes the
 * recorded status. Both move currentRow last, since the old value is still needed to restyle the
 * row being left and, for a click, to pick the slide direction.
 */
#include "app/Controller/Left/LeftTableViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/SettingInfo.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/LeftTableViewCell.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/TextField.hpp"

#include <QVBoxLayout>

namespace {
// The same identifier registers the cell layout in loadView and asks for cells in tableView; the
// two must agree or no cell is made.
const std::string cellIdentifier = "ModuleCell";
} // namespace

std::string LeftTableViewController::localizedString(const std::string& key) {
    return UIUtil::localizedString(key);
}

LeftTableViewController::LeftTableViewController() : modules(AppModuleService::appModules()) {}

// This body runs while modules is still alive, so a row count asked for during the deletion can
// still be answered. Deleting a null pointer does nothing.
LeftTableViewController::~LeftTableViewController() {
    // The table asks its data source while it goes.
    delete moduleView.data();
}

void LeftTableViewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    // Room at the top for the window's own buttons.
    layout->setContentsMargins(0, 40, 0, 0);
    layout->setSpacing(14);
    brandTitle = new TextField(root);
    brandTitle->setMinimumHeight(36);
    auto* titleRow = new QVBoxLayout();
    titleRow->setContentsMargins(24, 0, 12, 0);
    titleRow->addWidget(brandTitle);
    scrollViews = new View(root);
    auto* inner = new QVBoxLayout(scrollViews);
    inner->setContentsMargins(0, 0, 0, 0);
    moduleView = new TableView(scrollViews);
    moduleView->setFrameShape(QFrame::NoFrame);
    moduleView->registerLayout(cellIdentifier, [] { return LeftTableViewCell::fromLayout(); });
    inner->addWidget(moduleView);
    layout->addLayout(titleRow);
    layout->addWidget(scrollViews, 1);
    setView(root);
}

void LeftTableViewController::viewWillAppear() {
    ViewController::viewWillAppear();
    view();
    // The table builds its first cells as soon as it has a data source; the list still counts as
    // not shown before.
    const bool firstShow = viewFirstShow;
    // The bundle is set before the table gets its data source, because the first cells look up
    // their texts at once.
    languageBundle = SwitchLanguageService::getBundle();
    // True on the first appearance only, so coming back on screen does not reload the rows.
    if (moduleView->dataSource() != this) {
        moduleView->setDataSource(this);
        moduleView->setDelegate(this);
        moduleView->reloadData();
    }
    if (auto* v = dynamic_cast<View*>(view())) {
        v->setWantsLayer(true);
        v->layer().backgroundColor = UIInfo::nsColor("left_main_view_color");
        v->setNeedsDisplay();
    }
    const Color listColour = UIInfo::nsColor("left_table_main_view_color");
    scrollViews->setWantsLayer(true);
    scrollViews->layer().backgroundColor = listColour;
    moduleView->setBackgroundColor(listColour);
    brandTitle->setStringValue(localizedString(SettingInfo::valueOf("product_name")));
    UIUtil::setTextAttribute(*brandTitle, UIInfo::nsMyUI("logo_text_font"), TextAlignment::left);

    // The list sits in its tab container and that in the root, hence two steps up. The look-up is
    // tried again at each appearance until it succeeds.
    if (!rootController && parent()) rootController = dynamic_cast<RootViewController*>(parent()->parent());
    if (!rightSplitController && rootController) {
        // Without an entry for the right side, index 1 is used, the place after the left
        // container.
        const auto at = RootViewController::chilrenDict.find("RightController");
        const int index = at == RootViewController::chilrenDict.end() ? 1 : at->second;
        rightSplitController = dynamic_cast<RightSplitController*>(rootController->child(std::size_t(index)));
    }
    if (firstShow) {
        moduleView->scrollRowToVisible(0);
        moduleView->selectRowIndexes({0}, false);
    }
}

void LeftTableViewController::viewDidAppear() {
    ViewController::viewDidAppear();
}

std::int64_t LeftTableViewController::numberOfRows(TableView&) {
    return static_cast<std::int64_t>(modules.size());
}

double LeftTableViewController::tableViewHeightOfRow(TableView&, std::int64_t) {
    return rowHeight;
}

TableCellView* LeftTableViewController::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    auto* cell = dynamic_cast<LeftTableViewCell*>(tableView.makeView(cellIdentifier, this));
    // A negative row is caught before the cast to an unsigned type, which would turn it into a
    // huge number. The cell then goes back without text.
    if (!cell || row < 0 || static_cast<std::size_t>(row) >= modules.size()) return cell;
    const Module& module = modules[static_cast<std::size_t>(row)];
    if (module.tab == "Header") {
        UIUtil::setTextAttribute(*cell->textLabel, localizedString(module.title),
                                 UIInfo::nsMyUI("module_header_font"));
        return cell;
    }
    std::string style = "module_name_font";
    // The first module row built takes the selected look and uses up the flag. Headers return
    // earlier, so they leave the flag for the first module row.
    if (viewFirstShow) {
        style = "module_name_select_font";
        viewFirstShow = false;
    }
    UIUtil::setTextAttribute(*cell->textLabel, localizedString(module.title), UIInfo::nsMyUI(style));
    cell->HorizontalLine->setHidden(true);
    return cell;
}

void LeftTableViewController::restyleRow(std::int64_t row, const std::string& style) {
    auto* cell = dynamic_cast<LeftTableViewCell*>(moduleView->view(row));
    if (cell && cell->textLabel) UIUtil::setTextAttribute(*cell->textLabel, UIInfo::nsMyUI(style));
}

bool LeftTableViewController::tableViewShouldSelectRow(TableView&, std::int64_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= modules.size()) return false;
    if (modules[static_cast<std::size_t>(row)].tab == "Header") return false;
    // The order matters when the current row is clicked again: it is made plain first and then
    // selected, so it ends up with the selected look.
    restyleRow(currentRow, "module_name_font");
    restyleRow(row, "module_name_select_font");
    const std::string name = rowName(row);
    if (name != "None") {
        // Going from row 2 to row 5 slides the top pane down and the bottom one right; from 5 to
        // 2, or to the same row, up and left. currentRow must still hold the old row here.
        const bool below = lasterViewCompareNewView(row);
        const TransitionOptions top = below ? TransitionOptions::slideDown : TransitionOptions::slideUp;
        const TransitionOptions bottom = below ? TransitionOptions::slideRight : TransitionOptions::slideLeft;
        if (rightSplitController)
            rightSplitController->leftViewTransitionRightTopAndBottomView(name, top, bottom);
        currentRow = row;
    }
    UsageReporter::logEvent(UsageEvent::menuButton, UsageEvent::getMenuButtonName(row));
    return true;
}

std::unique_ptr<TableRowView> LeftTableViewController::tableViewRowViewForRow(TableView&, std::int64_t) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("main_module_select_color"));
    return rowView;
}

std::string LeftTableViewController::moduleNameOfRow(std::int64_t row) {
    // The rows with screens are the module-table positions of the ten modules.
    return RightSplitController::viewNumberConvertViewName(static_cast<int>(row));
}

// Pass 0 or 1 as the status: this method treats everything but 1 as the overview, while rowName
// treats everything but 0 as the detail.
void LeftTableViewController::convertToNewView(std::int64_t moduleIndex, std::int64_t viewStauts) {
    const std::string module = moduleNameOfRow(moduleIndex);
    // Nothing has screens for a row without a module name.
    if (module == "None") return;
    // The status is recorded for the module, so a later click on its row leads back to this same
    // screen through rowName.
    RightSplitController::viewStatusDict[module] = static_cast<int>(viewStauts);
    const std::string screen = module + (viewStauts == 1 ? " Detail" : " Overview");
    restyleRow(currentRow, "module_name_font");
    moduleView->scrollRowToVisible(moduleIndex);
    moduleView->selectRowIndexes({moduleIndex}, false);
    if (rightSplitController)
        rightSplitController->leftViewTransitionRightTopAndBottomView(screen, TransitionOptions::slideLeft,
                                                                      TransitionOptions::slideDown);
    currentRow = moduleIndex;
    UsageReporter::logEvent(UsageEvent::reviewButton, UsageEvent::getReviewButtonName(moduleIndex));
}

std::string LeftTableViewController::rowName(std::int64_t row) {
    const std::string module = moduleNameOfRow(row);
    if (module == "None") return module;
    const auto status = RightSplitController::viewStatusDict.find(module);
    // A module without a recorded status starts at its overview.
    const bool overview = status == RightSplitController::viewStatusDict.end() || status->second == 0;
    return module + (overview ? " Overview" : " Detail");
}

bool LeftTableViewController::lasterViewCompareNewView(std::int64_t toRow) {
    return toRow > currentRow;
}
